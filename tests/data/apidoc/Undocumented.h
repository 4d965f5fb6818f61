// A public class with one method left without a comment, for the comment
// check's own test: it must name that method and no other.
#pragma once

#include <cstdint>

namespace velmo {

class TVelmoPDF {
public:
    static constexpr int32_t IDBase = 0x58000000;
    // A new object.
    TVelmoPDF();
    ~TVelmoPDF();

    // ---- Documented ----
    // Has a comment.
    int32_t Documented();

    // ---- Undocumented ----
    int32_t Undocumented(int32_t Value);
    // A comment separated from its method by a blank line belongs to none.

    int32_t AlsoUndocumented();

private:
    int32_t FValue = 0;
};

}  // namespace velmo
