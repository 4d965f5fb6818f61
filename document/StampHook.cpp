#include "document/StampHook.h"

namespace velmo {

TStampAppearanceSource& StampAppearanceSource() {
    static TStampAppearanceSource Source;
    return Source;
}

}  // namespace velmo
