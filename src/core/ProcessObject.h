#pragma once
// One object of a kind for the whole process (a program's data module), made
// on first use; Reset frees it, and the next Get makes a fresh one (tests use
// it so that no state carries over from one test to the next).
#include <memory>

namespace qz::core {

template <class T>
class ProcessObject {
public:
    static T& Get() {
        std::unique_ptr<T>& p = Slot();
        if (!p) p = std::make_unique<T>();
        return *p;
    }
    static void Reset() { Slot().reset(); }

private:
    static std::unique_ptr<T>& Slot() {
        static std::unique_ptr<T> p;
        return p;
    }
};

}  // namespace qz::core
