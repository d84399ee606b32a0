#pragma once
// Where the keyboard moves the focus from the document form's booking-day editor,
// invoice field, sales-type picker, car-cost choice and the end of the amounts, as
// plain rules; the form's key handlers (TODowRRH_Keys.cpp) apply them to the editors.

namespace qz::documents {

// Enter in the booking-day editor: to the payment date when it can take the focus;
// otherwise, in the groups without VAT dates (0, 30, 40, 60, 70, 80) and without
// Alt, the key acts as Tab; elsewhere it does nothing.
enum class DayEnter { Stay, PaymentDate, Tab };
DayEnter DayEditorEnter(int group, bool paymentShown, bool alt);

// Enter or Down in the invoice field goes on to the first amount of the group.
enum class InvoiceNext { None, NoteAmount, CarCost, BasicNet, SalesType, PurchaseCode, HeaderText };
struct InvoiceNextShown {
    bool noteAmount = false;    // the note amount of group 70
    bool carCost = false;       // the car-cost choice of group 22
    bool basicNet = false;      // the basic-rate net amount
    bool salesType = false;     // the sales-type picker
    bool purchaseCode = false;  // the purchase-code picker (enabled)
};
InvoiceNext InvoiceFieldNext(int group, const InvoiceNextShown& shown);

// Enter, Up or Down in the closed sales-type picker: the key changes no type.
// Enter goes on to the other transactions' net, else their VAT, when the type
// carries them; Up goes back to the last VAT field of the rates when it takes the
// keyboard, else to the invoice; otherwise the program's own Enter and Down rule
// moves on.
enum class PickerKey { Enter, Up, Down };
enum class PickerNext { OnAsUsual, OutsideNet, OutsideVat, Vat03, Invoice };
struct PickerNextShown {
    bool outsideNet = false;  // the other transactions' net
    bool outsideVat = false;  // and VAT
    bool vat03 = false;       // the VAT field of the last rate
};
PickerNext SalesTypePickerNext(PickerKey key, const PickerNextShown& shown);

// Enter, Up or Down in the closed car-cost choice of a car purchase: Enter and
// Down go on to the basic-rate net, Up back to the invoice, else the contractor;
// none of them changes the choice. Nothing where no such field takes the keyboard.
enum class CarCostNext { Stay, BasicNet, Invoice, Contractor };
struct CarCostNextShown {
    bool basicNet = false;
    bool invoice = false;
    bool contractor = false;
};
CarCostNext CarCostChoiceNext(PickerKey key, const CarCostNextShown& shown);

// The road Enter takes once a document's amounts are typed, the same for every
// sale and purchase: the description of the type (the memo beside the type box),
// then the entry's debit account; a document whose entries are not edited here
// (the editors closed) goes to its own description instead, and the entry grid
// ends the road. Never a button: a button's Enter runs its command.
enum class Onward { Amounts, TypeMemo, DebitAccount, HeaderText, EntryGrid };
struct OnwardShown {
    bool typeMemo = false;
    bool debitAccount = false;
    bool headerText = false;
};
// The first stop after `from` that takes the keyboard.
Onward OnwardAfter(Onward from, const OnwardShown& shown);

}  // namespace qz::documents
