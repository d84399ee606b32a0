// Filter expressions: parsed once into a tree, evaluated on a row of the dataset.
#include <cctype>
#include <cstdlib>

#include "platform/data/Internal.h"
#include "platform/os/Text.h"
#include "platform/os/NumberText.h"

namespace qz::data {

using Expr = ClientDataSet::Expr;

namespace {

struct Token {
    enum Kind { End, Name, Str, Num, LParen, RParen, Op, And, Or, Not, Null, True, False } kind = End;
    std::string text;
};

// Splits the expression with one token of lookahead: tok_ is the next token not yet taken, and the
// constructor already reads the first, so bad text can throw there. The text is held by reference
// and must outlive the lexer.
class Lexer {
public:
    explicit Lexer(const std::string& s) : s_(s) { Advance(); }
    const Token& Peek() const { return tok_; }
    Token Take() { Token t = tok_; Advance(); return t; }

private:
    [[noreturn]] void Fail(const std::string& why) {
        throw DataSetError("Filter expression incorrectly formatted: " + why + " in \"" + s_ + "\"");
    }
    void Advance() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
        // A fresh token has kind End, so once the text is used up every further Take gives End
        // again.
        tok_ = Token();
        if (i_ >= s_.size()) return;
        char c = s_[i_];
        if (c == '(') { tok_.kind = Token::LParen; ++i_; return; }
        if (c == ')') { tok_.kind = Token::RParen; ++i_; return; }
        // A bracketed name skips the keyword test below, so [Or] is a field name and a name may
        // hold spaces. It ends at the first closing bracket.
        if (c == '[') {
            std::size_t e = s_.find(']', i_);
            if (e == std::string::npos) Fail("missing ]");
            tok_.kind = Token::Name;
            tok_.text = s_.substr(i_ + 1, e - i_ - 1);
            i_ = e + 1;
            return;
        }
        if (c == '\'' || c == '"') {
            std::string v;
            ++i_;
            for (;;) {
                if (i_ >= s_.size()) Fail("unterminated text");
                if (s_[i_] == c) {
                    // A doubled quote stands for one quote: 'it''s' yields it's. The other kind of
                    // quote needs no doubling, as only the opening character is looked for.
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == c) { v += c; i_ += 2; continue; }
                    ++i_;
                    break;
                }
                v += s_[i_++];
            }
            tok_.kind = Token::Str;
            tok_.text = std::move(v);
            return;
        }
        if (c == '=' || c == '<' || c == '>' || c == '!') {
            std::string op(1, c);
            ++i_;
            // Takes a second character only where it forms an operator. With the two spellings
            // folded below, the parser meets just =, <>, <, <=, > and >=.
            if (i_ < s_.size() && (s_[i_] == '=' || (c == '<' && s_[i_] == '>'))) op += s_[i_++];
            if (op == "!") Fail("unknown operator");
            if (op == "!=") op = "<>";
            if (op == "==") op = "=";
            tok_.kind = Token::Op;
            tok_.text = op;
            return;
        }
        // A minus belongs to the number only when a digit follows at once, so -5 is a single token
        // and there is no arithmetic.
        if (std::isdigit(static_cast<unsigned char>(c)) || ((c == '-' || c == '.') && i_ + 1 < s_.size() &&
                                                            std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
            std::size_t b = i_++;
            while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.' ||
                                      s_[i_] == 'e' || s_[i_] == 'E'))
                ++i_;
            tok_.kind = Token::Num;
            tok_.text = s_.substr(b, i_ - b);
            return;
        }
        // Bytes from 0x80 up count as letters, so a name with non-ASCII letters in UTF-8 needs no
        // brackets. The cast matters because isalpha is undefined for a negative char.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
            std::size_t b = i_;
            while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_' ||
                                      static_cast<unsigned char>(s_[i_]) >= 0x80))
                ++i_;
            tok_.text = s_.substr(b, i_ - b);
            // Only the copy is folded to upper case: keywords work in any case, while a name keeps
            // its spelling for error messages.
            std::string up = qz::os::UpperCase(tok_.text);
            tok_.kind = up == "AND" ? Token::And : up == "OR" ? Token::Or : up == "NOT" ? Token::Not
                      : up == "NULL" ? Token::Null : up == "TRUE" ? Token::True : up == "FALSE" ? Token::False
                      : Token::Name;
            return;
        }
        Fail(std::string("unexpected character '") + c + "'");
    }

    const std::string& s_;
    std::size_t i_ = 0;
    Token tok_;
};

}  // namespace

// Parses by recursive descent: parseOr calls parseAnd, which calls parseUnary, which reads a
// comparison through operand. A = 1 OR B = 2 AND C = 3 becomes Or(A = 1, And(B = 2, C = 3)). Blank
// text gives null, meaning no filter. Names become field indexes here, so the tree fits the field
// order of this moment.
std::unique_ptr<Expr> ParseFilter(const std::string& expression,
                                  const std::function<int(const std::string&)>& fieldIndex) {
    if (Trim(expression).empty()) return nullptr;
    Lexer lx(expression);
    auto fail = [&](const std::string& why) -> void {
        throw DataSetError("Filter expression incorrectly formatted: " + why + " in \"" + expression + "\"");
    };
    // Declared ahead because parseUnary calls it for parentheses; it must be assigned before the
    // first parse.
    std::function<std::unique_ptr<Expr>()> parseOr;
    // Fills one of the two outputs. A literal leaves field untouched, and EvalFilter takes a
    // negative index to mean that the literal counts.
    auto operand = [&](int& field, Value& lit) {
        Token t = lx.Take();
        switch (t.kind) {
        case Token::Name: {
            field = fieldIndex(t.text);
            if (field < 0) throw DataSetError("Field '" + t.text + "' not found");
            break;
        }
        case Token::Str: lit = Value(t.text); break;
        case Token::Num: {
            // A point or exponent makes a double, otherwise a 64-bit integer: 10.5 is a double and
            // 10 an integer.
            if (t.text.find_first_of(".eE") != std::string::npos) lit = Value(qz::os::ReadNumber(t.text).value_or(0.0));
            else lit = Value(static_cast<std::int64_t>(std::strtoll(t.text.c_str(), nullptr, 10)));
            break;
        }
        case Token::Null: lit = Value(); break;
        case Token::True: lit = Value(true); break;
        case Token::False: lit = Value(false); break;
        default: fail("operand expected");
        }
    };
    std::function<std::unique_ptr<Expr>()> parseUnary = [&]() -> std::unique_ptr<Expr> {
        if (lx.Peek().kind == Token::Not) {
            lx.Take();
            auto e = std::make_unique<Expr>();
            e->kind = Expr::Not;
            // NOT takes only the next unary part: NOT A = 1 AND B = 2 reads as (NOT A = 1) AND B =
            // 2.
            e->a = parseUnary();
            return e;
        }
        if (lx.Peek().kind == Token::LParen) {
            lx.Take();
            // Parentheses leave no node of their own; the inner tree is returned as it is.
            auto e = parseOr();
            if (lx.Take().kind != Token::RParen) fail("missing )");
            return e;
        }
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Cmp;
        operand(e->lf, e->lv);
        Token op = lx.Take();
        // A field alone is no condition, not even a logical one: it has to be written as X = TRUE.
        if (op.kind != Token::Op) fail("comparison expected");
        e->op = op.text == "=" ? Expr::Eq : op.text == "<>" ? Expr::Ne : op.text == "<" ? Expr::Lt
              : op.text == "<=" ? Expr::Le : op.text == ">" ? Expr::Gt : Expr::Ge;
        operand(e->rf, e->rv);
        return e;
    };
    // Operands joined by one operator, left to right: AND binds closer than OR.
    auto chain = [&](Token::Kind joiner, Expr::Kind kind, auto&& parseOperand) {
        // Each round wraps the tree so far as the left branch, so A AND B AND C becomes And(And(A,
        // B), C). Without a joiner the single operand comes back unwrapped.
        auto e = parseOperand();
        while (lx.Peek().kind == joiner) {
            lx.Take();
            auto n = std::make_unique<Expr>();
            n->kind = kind;
            n->a = std::move(e);
            n->b = parseOperand();
            e = std::move(n);
        }
        return e;
    };
    auto parseAnd = [&] { return chain(Token::And, Expr::And, parseUnary); };
    parseOr = [&] { return chain(Token::Or, Expr::Or, parseAnd); };
    auto tree = parseOr();
    // Without this test, A = 1 B = 2 would pass and its second half would be dropped silently.
    if (lx.Peek().kind != Token::End) fail("unexpected text after the expression");
    return tree;
}

// Walks the tree for one stored row, with And and Or skipping the right side once the left
// decides. A comparison picks one of three paths: a literal NULL, texts, or other values.
bool ClientDataSet::EvalFilter(const Expr& e, std::uint32_t row) const {
    switch (e.kind) {
    case Expr::And: return EvalFilter(*e.a, row) && EvalFilter(*e.b, row);
    case Expr::Or: return EvalFilter(*e.a, row) || EvalFilter(*e.b, row);
    case Expr::Not: return !EvalFilter(*e.a, row);
    case Expr::Const: return true;
    case Expr::Cmp: break;
    }
    Value lc, rc;
    if (e.lf >= 0) store_->GetInto(row, std::size_t(e.lf), lc);
    if (e.rf >= 0) store_->GetInto(row, std::size_t(e.rf), rc);
    // Literals are used in place through the reference; only field values are fetched for the row.
    const Value& l = e.lf >= 0 ? lc : e.lv;
    const Value& r = e.rf >= 0 ? rc : e.rv;
    const bool noCase = filterOptions_.caseInsensitive;
    // "X = NULL" / "X <> NULL"
    if ((e.lf < 0 && e.lv.IsNull()) || (e.rf < 0 && e.rv.IsNull())) {
        // Only a NULL written in the expression comes here. X = NULL holds for rows where X is
        // null, and an ordering such as X < NULL holds for none.
        bool bothNull = l.IsNull() && r.IsNull();
        if (e.op == Expr::Eq) return bothNull;
        if (e.op == Expr::Ne) return !bothNull;
        return false;
    }
    int c;
    // Texts: a null text field compares as "", and a literal ending in '*' matches a prefix.
    bool textual = (e.lf >= 0 ? IsTextType(store_->defs[e.lf].type) : l.IsText()) ||
                   (e.rf >= 0 ? IsTextType(store_->defs[e.rf].type) : r.IsText());
    // The declared field type decides, not the value, so a null in a text field is still compared
    // as text.
    if (textual) {
        std::string ls = l.AsString(), rs = r.AsString();
        if (!filterOptions_.noPartialCompare && (e.op == Expr::Eq || e.op == Expr::Ne)) {
            const std::string* pat = nullptr;
            const std::string* val = nullptr;
            // Only a literal can be a pattern; a star stored in a field is an ordinary character.
            // For NAME = 'Ko*' the prefix is Ko, so Kowal matches and Kra does not; a lone *
            // matches every row.
            if (e.rf < 0 && !rs.empty() && rs.back() == '*') { pat = &rs; val = &ls; }
            else if (e.lf < 0 && !ls.empty() && ls.back() == '*') { pat = &ls; val = &rs; }
            if (pat) {
                std::string_view prefix(pat->data(), pat->size() - 1);
                bool m = noCase ? qz::os::StartsWithNoCase(*val, prefix) : val->compare(0, prefix.size(), prefix) == 0;
                return e.op == Expr::Eq ? m : !m;
            }
        }
        if (IsNumber(l) || IsNumber(r)) {
            // A number against a text goes to CompareValues, with a null replaced by its empty
            // text first so that neither side arrives null.
            c = CompareValues(l.IsNull() ? Value(ls) : l, r.IsNull() ? Value(rs) : r, noCase);
        } else {
            int x = noCase ? qz::os::CompareNoCase(ls, rs) : ls.compare(rs);
            c = x < 0 ? -1 : (x > 0 ? 1 : 0);
        }
    } else {
        // Outside texts, a null field differs from any value but has no order: with X null, X <> 5
        // is true while X < 5 and X = 5 are false. Two null fields are neither equal nor different
        // here.
        if (l.IsNull() || r.IsNull()) return e.op == Expr::Ne ? !(l.IsNull() && r.IsNull()) : false;
        c = CompareValues(l, r, noCase);
    }
    switch (e.op) {
    case Expr::Eq: return c == 0;
    case Expr::Ne: return c != 0;
    case Expr::Lt: return c < 0;
    case Expr::Le: return c <= 0;
    case Expr::Gt: return c > 0;
    case Expr::Ge: return c >= 0;
    }
    return false;
}

}  // namespace qz::data
