#include "document/PatternBase.h"

namespace velmo {

TPDFPatternFactory& PatternFactory() {
    static TPDFPatternFactory Factory;
    return Factory;
}

}  // namespace velmo
