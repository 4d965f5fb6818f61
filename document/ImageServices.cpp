#include "document/ImageServices.h"

namespace velmo {

TImageCodecServices& ImageCodecServices() {
    static TImageCodecServices Services;
    return Services;
}

}  // namespace velmo
