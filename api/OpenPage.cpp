#include "api/OpenPage.h"

#include "api/VelmoPDFImpl.h"
#include "document/Document.h"
#include "document/PageTree.h"

namespace velmo {

void SettleOpenPage(TVelmoPDFImpl& Lib) {
    if (Lib.FSelDoc == nullptr) return;
    if (TPDFPageTree* tree = Lib.FSelDoc->PageTree()) tree->FlushPainter();
}

}  // namespace velmo
