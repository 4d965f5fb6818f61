#include "direct/Transformer.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartCrypt.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartLink.h"
#include "direct/SmartReader.h"
#include "direct/SmartWriter.h"
#include "platform/files/FileStream.h"
#include "platform/files/Stream.h"
#include "velmopdf/Errors.h"

namespace velmo {

// Named, so that these stay apart from other files' helpers in a unity
// build.
namespace transformer_helpers {
namespace {

// Thrown through the file writer to drop an output that cannot be finished.
struct TDropOutput : EVelmoError {
    TDropOutput() : EVelmoError("output dropped", ekAborted) {}
};

bool StreamTyped(TPDFObject* Obj, std::string_view Type) {
    auto* st = ObjAs<TPDFStream>(Obj);
    TPDFDictionary* d = st ? st->Dictionary() : nullptr;
    auto* t = d ? ObjAs<TPDFName>(d->FindValueByKeyName("Type", false)) : nullptr;
    return t && t->Name() == Type;
}

}  // namespace
}  // namespace transformer_helpers

TVelmoPDFTransformer::TVelmoPDFTransformer(const TPDFEngineServices* Services)
    : FServices(Services) {}

TVelmoPDFTransformer::~TVelmoPDFTransformer() { Clear(); }

void TVelmoPDFTransformer::Clear() {
    FDoc = nullptr;
    FInfo = nullptr;
    FReader = nullptr;
    FLink.reset();
    FOriginalVersion.clear();
    FKept.clear();
    FObjNumMapping.clear();
    FFarMapping.clear();
    FObjectsKept = 0;
}

TVelmoPDFTransformResult TVelmoPDFTransformer::OpenPDF(const std::u16string& FileName,
                                                       const std::u16string& Password) {
    Clear();
    FLink = std::make_unique<TSmartPDFLink>(FileName, Password, true, FServices);
    return Opened();
}

TVelmoPDFTransformResult TVelmoPDFTransformer::OpenPDF(TStream& InputStream,
                                                       const std::u16string& Password) {
    Clear();
    FLink = std::make_unique<TSmartPDFLink>(InputStream, Password, FServices);
    return Opened();
}

TVelmoPDFTransformResult TVelmoPDFTransformer::Opened() {
    if (!FLink->Okay()) {
        const std::string problem = FLink->OpenProblem();
        Clear();
        if (problem == "FileNotFound") return ptFileNotFound;
        if (problem == "BadPassword") return ptWrongPassword;
        return ptCannotRead;
    }
    FReader = FLink->Reader();
    FInfo = FLink->Info();
    FDoc = FLink->Doc();
    FOriginalVersion = FReader->Version();
    return ptOkay;
}

void TVelmoPDFTransformer::SetTransformType(int32_t TransformType, int32_t Options) {
    FTransformType = TransformType;
    FTransformOptions = Options;
}

bool TVelmoPDFTransformer::SaveToFile(const std::u16string& FileName) {
    if (!FReader || !FReader->TrailerDict()) return false;
    try {
        WriteFileReplacing(FileName, [&](TStream& Out) {
            if (!SaveToStream(Out)) throw transformer_helpers::TDropOutput{};
        });
    } catch (const transformer_helpers::TDropOutput&) {
        return false;
    } catch (const EFCreateError&) {
        return false;
    }
    return true;
}

bool TVelmoPDFTransformer::SaveToStream(TStream& Target) {
    if (!FReader || !FReader->TrailerDict()) return false;
    TSmartPDFWriter writer(Target);
    writer.New(FOriginalVersion);
    BuildMapping();
    if (FLostObject || !KeepsEveryPage()) return false;
    CopyObjects(writer);

    FReader->FixTrailer();
    TPDFStructure store;
    auto* trailer = ObjAs<TPDFDictionary>(Renumber(store.Decode(FReader->TrailerDict()->Output())));
    if (!trailer) return false;
    if (FTransformType == 2) {
        // The stream takes the number after the last object.
        trailer->Add("Size", store.NewNumeric(FObjectsKept + 1.0));
        writer.AddXRefStream(trailer, 0, false, 0);
    } else {
        writer.AddTrailer(trailer, 0, true, 0);
    }
    return true;
}

void TVelmoPDFTransformer::BuildMapping() {
    FKept.clear();
    FObjNumMapping.assign(std::max<size_t>(FReader->DenseRows(), 1), 0);
    FFarMapping.clear();
    FObjectsKept = 0;
    FLostObject = false;
    TPDFStructure scratch;
    // Objects no row lists that the document still names are written too.
    TUnlistedObjects unlisted(*FReader);
    unlisted.NamedBy(FReader->TrailerDict());
    auto take = [&](int32_t num) {
        // Cross-reference and object streams describe where the input kept
        // its objects; the output lists every object in a table of its own
        // and writes the objects of object streams one by one, so they are
        // not carried over (nor are free numbers and nulls).
        TPDFObject* obj = FReader->GetObject(num, &scratch);
        switch (FReader->RewriteOf(num, obj)) {
            case rwWrite:
                FKept.push_back(num);
                unlisted.NamedBy(obj);
                break;
            case rwLost:
                FLostObject = true;
                break;
            case rwLeaveOut:
                break;
        }
        scratch.Clear();
    };
    for (int32_t num = FReader->NextNumber(0); num > 0; num = FReader->NextNumber(num)) take(num);
    for (int32_t num = unlisted.Next(); num > 0; num = unlisted.Next()) take(num);
    // Numbered from 1 in the order of the old numbers, indexed by number as
    // far as the reader's table is; sparse numbers beyond it get a pair each.
    std::sort(FKept.begin(), FKept.end());
    for (int32_t num : FKept) {
        ++FObjectsKept;
        if (static_cast<size_t>(num) < FObjNumMapping.size())
            FObjNumMapping[static_cast<size_t>(num)] = FObjectsKept;
        else
            FFarMapping.emplace_back(num, FObjectsKept);
    }
}

bool TVelmoPDFTransformer::KeepsEveryPage() {
    const int32_t pages = FDoc->PageCount();
    for (int32_t p = 1; p <= pages; ++p) {
        const TPDFIndRef* ref = FDoc->FindPage(p);
        if (ref && NewNumber(ref->ObjNum) == 0) return false;
    }
    return true;
}

int32_t TVelmoPDFTransformer::NewNumber(int32_t OldNum) const {
    if (OldNum < 1) return 0;
    if (static_cast<size_t>(OldNum) < FObjNumMapping.size())
        return FObjNumMapping[static_cast<size_t>(OldNum)];
    const auto it = std::lower_bound(FFarMapping.begin(), FFarMapping.end(),
                                     std::pair<int32_t, int32_t>{OldNum, 0});
    return it != FFarMapping.end() && it->first == OldNum ? it->second : 0;
}

TPDFObject* TVelmoPDFTransformer::Renumber(TPDFObject* Obj) const {
    auto remap = [&](TPDFIndRef* R) {
        R->ObjNum = NewNumber(R->ObjNum);
        R->GenNum = 0;
    };
    // A parsed object is a tree; the set only keeps a shared reference from
    // being mapped twice.
    std::unordered_set<TPDFObject*> seen;
    std::vector<TPDFObject*> stack{Obj};
    while (!stack.empty()) {
        TPDFObject* o = stack.back();
        stack.pop_back();
        if (!o || !seen.insert(o).second) continue;
        if (auto* r = ObjAs<TPDFIndRef>(o)) {
            remap(r);
        } else if (auto* d = ObjAs<TPDFDictionary>(o)) {
            for (const TPDFEntry& e : d->GetEntries()) stack.push_back(e.Value);
        } else if (auto* a = ObjAs<TPDFArray>(o)) {
            for (TPDFObject* item : a->LiveItems()) stack.push_back(item);
        } else if (auto* st = ObjAs<TPDFStream>(o)) {
            stack.push_back(st->Dictionary());
        }
    }
    return Obj;
}

void TVelmoPDFTransformer::CopyObjects(TSmartPDFWriter& Writer) {
    // An encrypted file stays encrypted with the same file key: every object
    // is deciphered under its old number and generation and enciphered again
    // under its new number, generation 0, since object keys derive from
    // both. Objects of object streams came deciphered with their stream. The
    // encryption dictionary is copied as stored.
    const bool encrypted = FInfo->Encrypted() == spEncrypted &&
                           FReader->TrailerDict()->FindIndexByKeyName("Encrypt") >= 0;
    TSmartPDFCrypt& crypt = FInfo->Crypt();
    const int32_t encryptNum = encrypted ? FDoc->GetEncryptionDictObjNum() : 0;
    const bool clearMetadata = !FInfo->Encryption().EncryptMetadata;
    TPDFStructure scratch;
    std::string text;
    for (int32_t num : FKept) {
        const int32_t newNum = NewNumber(num);
        TPDFObject* obj = FReader->GetObject(num, &scratch);
        // The number was given out when the object was read for the
        // mapping: it is written whatever a second read gives, or the
        // table would list a number no object holds.
        if (!obj) obj = scratch.NewNull();
        Renumber(obj);
        if (encrypted && num != encryptNum) {
            const bool compact = FReader->IsCompact(num);
            const int32_t oldGen = FReader->GetGenNum(num);
            // Keys that do not depend on the numbers (or numbers kept) need
            // nothing done.
            if (compact || !crypt.SameKeys(num, oldGen, newNum, 0)) {
                if (!compact) crypt.DecryptObject(num, oldGen, obj);
                if (!(clearMetadata && transformer_helpers::StreamTyped(obj, "Metadata")))
                    crypt.EncryptObject(newNum, 0, obj);
            }
        }
        // The length written is that of the data read: a /Length that
        // referred to another object or measured wrongly no longer matters.
        if (auto* st = ObjAs<TPDFStream>(obj); st && st->Dictionary())
            st->Dictionary()->Add("Length",
                                  scratch.NewNumeric(static_cast<double>(st->Stream().size())));
        text.clear();
        obj->OutputTo(text);
        Writer.AddObject(newNum, 0, text);
        scratch.Clear();
    }
}

}  // namespace velmo
