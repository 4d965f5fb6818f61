#include "direct/Transformer.h"

#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartLink.h"
#include "direct/SmartReader.h"
#include "direct/SmartWriter.h"

namespace velmo {

TVelmoPDFTransformer::TVelmoPDFTransformer() = default;

TVelmoPDFTransformer::~TVelmoPDFTransformer() { Clear(); }

void TVelmoPDFTransformer::Clear() {
    FDoc = nullptr;
    FInfo = nullptr;
    FReader = nullptr;
    FLink.reset();
    FOriginalVersion.clear();
    FObjNumMapping.clear();
    FObjectsKept = 0;
}

TVelmoPDFTransformResult TVelmoPDFTransformer::OpenPDF(const std::u16string&, const std::u16string&) {
    Clear();
    return ptCannotRead;
}

TVelmoPDFTransformResult TVelmoPDFTransformer::OpenPDF(TStream&, const std::u16string&) {
    Clear();
    return ptCannotRead;
}

TVelmoPDFTransformResult TVelmoPDFTransformer::Opened() { return ptCannotRead; }

void TVelmoPDFTransformer::SetTransformType(int32_t TransformType, int32_t Options) {
    FTransformType = TransformType;
    FTransformOptions = Options;
}

bool TVelmoPDFTransformer::SaveToFile(const std::u16string&) { return false; }

bool TVelmoPDFTransformer::SaveToStream(TStream&) { return false; }

void TVelmoPDFTransformer::BuildMapping() {}

void TVelmoPDFTransformer::CopyObjects(TSmartPDFWriter&) {}

TPDFObject* TVelmoPDFTransformer::Renumber(TPDFObject* Obj, TPDFStructure&) const { return Obj; }

int32_t TVelmoPDFTransformer::NewNumber(int32_t) const { return 0; }

}  // namespace velmo
