#include "api/VelmoPDFImpl.h"

#include <cmath>
#include <exception>
#include <new>

#include "api/CallerStream.h"
#include "api/EngineServices.h"
#include "content/Image.h"
#include "content/Painter.h"
#include "core/FileHelpers.h"
#include "core/Random.h"
#include "core/StringHelpers.h"
#include "document/ImageBase.h"
#include "document/PageTree.h"
#include "platform/text/AnsiCodePage.h"
#include "render/Picasso.h"
#include "render/Renderer.h"

namespace velmo {

const char* const VelmoPDFBanner = "Korbex Velmo PDF Library 11.14 (https://www.velmopdf.example)";

namespace {

bool EndsWithSeparator(const std::u16string& S) {
    return !S.empty() && (S.back() == u'/' || S.back() == u'\\');
}

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle

TVelmoPDF::TVelmoPDF() : FImpl(std::make_unique<TVelmoPDFImpl>()) {}

TVelmoPDF::~TVelmoPDF() = default;

TVelmoPDFImpl::TVelmoPDFImpl() {
    FSubProgressPiece = 1;
    FSubProgressCount = 1;
    FLastErrorCode = 0;
    FTempPath = GetTempPathWide();
    if (!EndsWithSeparator(FTempPath)) FTempPath += u'/';
    // This platform has no COM apartments: there is nothing to initialise
    // and nothing to undo.
    FNeedCoUninit = false;
    FRenderServices = MakeRenderServices();
    FServices = MakeEngineServices(FRenderServices);
    FGDIPlusSettings = std::make_unique<TGDIPlusSettings>();
    InitGDIPlusSettings(*FGDIPlusSettings);
    AddDocument(MakeBlankDocument());
}

TVelmoPDFImpl::~TVelmoPDFImpl() {
    try {
        FSelDoc = nullptr;
        // Kept renderers use their documents' font collections.
        FRenderers.clear();
        FDocs.clear();
    } catch (...) {
        // The object goes whatever freeing its documents raises: nothing
        // is left to report it to.
    }
}

double TVelmoPDFImpl::GetRenderScale() const { return FRenderScale; }

void TVelmoPDFImpl::SetOnProgress(TVelmoPDFProgressEvent Handler) {
    FOnProgress = std::move(Handler);
}

void TVelmoPDFImpl::SetOnProgressMessage(TVelmoPDFProgressMessageEvent Handler) {
    if (!Handler) {
        FGDIPlusSettings->ProgressHandler.reset();
        return;
    }
    FGDIPlusSettings->ProgressHandler = std::make_shared<const TWindowMessageEvent>(
        [H = std::move(Handler)](HWND Window, uint32_t Message, uintptr_t W, intptr_t L) {
            H(reinterpret_cast<intptr_t>(Window), Message, W, L);
        });
}

// The one place where a failure that left a method becomes an error code:
// what was raised says what kind of failure it was, and the method's row
// of the fallback table which code that kind gives.
void TVelmoPDFImpl::NoteEscapedException(int32_t Code, int32_t ReadCode,
                                         int32_t WriteCode) noexcept {
    const auto ByKind = [&](TVPLErrorKind Kind) {
        if (Code != kCodeByKind) return Code;
        switch (Kind) {
            case ekFileAccess:
                return kErrorFileAccess;
            case ekLimit:
                // A size beyond what the engine holds: memory it will not take.
                return kErrorOutOfMemory;
            default:
                return kErrorInternal;
        }
    };
    int32_t Noted = kErrorNone;
    try {
        throw;
    } catch (const std::bad_alloc&) {
        Noted = kErrorOutOfMemory;
    } catch (const ECallerStreamError& E) {
        const int32_t Stream = E.Writing() ? WriteCode : ReadCode;
        Noted = Stream != kErrorNone ? Stream : ByKind(E.Kind());
    } catch (const EVelmoError& E) {
        Noted = E.Kind() == ekLibraryMissing ? kErrorInternal : ByKind(E.Kind());
    } catch (...) {
        // Anything else that reached the boundary is a fault of the
        // engine: the method's code, or 901.
        Noted = ByKind(ekInternal);
    }
    if (Noted != kErrorNone) FLastErrorCode = Noted;
}

// ---------------------------------------------------------------------------
// ID table

int32_t TVelmoPDFImpl::ObjectToID(void* Obj, TVPLIDKind Kind, TPDFDocument* Owner) {
    if (Obj == nullptr) return 0;
    if (auto it = FSlotOf.find(Obj); it != FSlotOf.end()) {
        const TVPLIDSlot& s = FIntCasts[it->second];
        if (s.Kind == Kind) return IDBase + static_cast<int32_t>(it->second);
        // The address now holds an object of another kind: the old one died
        // without being forgotten. Its slot must not resolve any more.
        FIntCasts[it->second] = TVPLIDSlot{};
        FSlotOf.erase(it);
    }
    const size_t index = FIntCasts.size();
    if (index > static_cast<size_t>(IDIndexMask)) return 0;  // table full
    FIntCasts.push_back(TVPLIDSlot{Obj, Kind, Owner});
    FSlotOf.emplace(Obj, static_cast<uint32_t>(index));
    return IDBase + static_cast<int32_t>(index);
}

void* TVelmoPDFImpl::IDToObject(int32_t ID, TVPLIDKind Kind) const {
    if ((ID & IDBase) != IDBase) return nullptr;
    const uint32_t index = static_cast<uint32_t>(ID & IDIndexMask);
    // The bits outside the base and the index must be clear too, so that a
    // forged value cannot alias a valid ID.
    if ((static_cast<uint32_t>(ID) & ~static_cast<uint32_t>(IDBase | IDIndexMask)) != 0)
        return nullptr;
    if (index >= FIntCasts.size()) return nullptr;
    const TVPLIDSlot& s = FIntCasts[index];
    if (s.Obj == nullptr || s.Kind != Kind) return nullptr;
    return s.Obj;
}

void TVelmoPDFImpl::ForgetObject(const void* Obj) {
    auto it = FSlotOf.find(Obj);
    if (it == FSlotOf.end()) return;
    FIntCasts[it->second] = TVPLIDSlot{};
    FSlotOf.erase(it);
}

void TVelmoPDFImpl::ForgetDocument(TPDFDocument* Doc) {
    FRenderers.erase(Doc);
    for (auto& s : FIntCasts) {
        if (s.Obj != nullptr && (s.Owner == Doc || s.Obj == Doc)) {
            FSlotOf.erase(s.Obj);
            s = TVPLIDSlot{};
        }
    }
}

int32_t TVelmoPDFImpl::AddStringList(std::unique_ptr<TVelmoPDFStringList> List) {
    if (!List) return 0;
    TVelmoPDFStringList* p = List.get();
    FStringLists.push_back(std::move(List));
    return ObjectToID(p, TVPLIDKind::idStringList);
}

TPDFDocument* TVelmoPDFImpl::FindDocument(int32_t ID) const {
    return static_cast<TPDFDocument*>(IDToObject(ID, TVPLIDKind::idDocument));
}

TPDFImageBase* TVelmoPDFImpl::FindImage(int32_t ID) const {
    return static_cast<TPDFImageBase*>(IDToObject(ID, TVPLIDKind::idImage));
}

TPDFImageBase* TVelmoPDFImpl::FindDocImage(int32_t ID) const {
    TPDFImageBase* img = FindImage(ID);
    return img != nullptr && FSelDoc->IsImage(img) ? img : nullptr;
}

TPDFImage* TVelmoPDFImpl::SelImage() const { return dynamic_cast<TPDFImage*>(FSelImage); }

TPDFPainter* TVelmoPDFImpl::Painter() const {
    TPDFPageTree* tree = FSelDoc->PageTree();
    return tree ? dynamic_cast<TPDFPainter*>(tree->Painter()) : nullptr;
}

// ---------------------------------------------------------------------------
// Units and origin

double TVelmoPDFImpl::UnitsToPoints(double V) const { return V / FSelDoc->FScale; }

double TVelmoPDFImpl::XToPoints(double X) {
    double r = X / FSelDoc->FScale;
    if (FSelDoc->FOrigin == 2 || FSelDoc->FOrigin == 3) r = PageWidth() / FSelDoc->FScale - r;
    return r;
}

double TVelmoPDFImpl::YToPoints(double Y) {
    double r = Y / FSelDoc->FScale;
    if (FSelDoc->FOrigin == 1 || FSelDoc->FOrigin == 2) r = PageHeight() / FSelDoc->FScale - r;
    return r;
}

// ---------------------------------------------------------------------------
// Progress

void TVelmoPDFImpl::SubProgress(int32_t Percent) {
    if (!FOnProgress) return;
    const int32_t count = FSubProgressCount > 0 ? FSubProgressCount : 1;
    const double scaled = std::nearbyint(Percent * FSubProgressScale + FSubProgressOffset);
    const int32_t value =
        ((FSubProgressPiece - 1) * 100) / count + static_cast<int32_t>(scaled) / count;
    if (value != FLastProgress) {
        FLastProgress = value;
        FOnProgress(value);
    }
}

void TVelmoPDFImpl::ProgressDone() {
    if (FOnProgress) FOnProgress(100);
}

// ---------------------------------------------------------------------------
// General methods

int32_t TVelmoPDFImpl::LastErrorCode() {
    const int32_t r = FLastErrorCode;
    FLastErrorCode = 0;
    return r;
}

std::u16string TVelmoPDFImpl::LibraryVersion() { return u"11.14"; }

std::u16string TVelmoPDFImpl::LibraryVersionEx() { return u"11.14.1.0"; }

int32_t TVelmoPDFImpl::DocumentCount() { return static_cast<int32_t>(FDocs.size()); }

int32_t TVelmoPDFImpl::GetDocumentID(int32_t Index) {
    if (Index < 1 || Index > DocumentCount()) return 0;
    return ObjectToID(FDocs[static_cast<size_t>(Index - 1)].get(), TVPLIDKind::idDocument);
}

int32_t TVelmoPDFImpl::SelectedDocument() { return ObjectToID(FSelDoc, TVPLIDKind::idDocument); }

int32_t TVelmoPDFImpl::SetMeasurementUnits(int32_t MeasurementUnits) {
    switch (MeasurementUnits) {
        case 1:
            FSelDoc->FScale = 25.4 / 72;
            break;
        case 2:
            FSelDoc->FScale = 1.0 / 72;
            break;
        default:
            FSelDoc->FScale = 1.0;
            break;
    }
    return 1;
}

// A scale that would make lengths infinite or meaningless is refused: the
// conversions divide by it on every call.
int32_t TVelmoPDFImpl::SetScale(double NewScale) {
    if (!std::isfinite(NewScale) || NewScale == 0) return 0;
    const double s = 1.0 / NewScale;
    if (!std::isfinite(s) || s == 0) return 0;
    FSelDoc->FScale = s;
    return 1;
}

int32_t TVelmoPDFImpl::MultiplyScale(double MultScaleBy) {
    if (!std::isfinite(MultScaleBy) || MultScaleBy == 0) return 0;
    const double s = FSelDoc->FScale / MultScaleBy;
    if (!std::isfinite(s) || s == 0) return 0;
    FSelDoc->FScale = s;
    return 1;
}

int32_t TVelmoPDFImpl::SetOrigin(int32_t Origin) {
    FSelDoc->FOrigin = (Origin < 0 || Origin > 3) ? 0 : Origin;
    return 1;
}

int32_t TVelmoPDFImpl::GetOrigin() { return FSelDoc->FOrigin; }

int32_t TVelmoPDFImpl::SetPrecision(int32_t NewPrecision) {
    if (NewPrecision < 2 || NewPrecision > 8) return 0;
    TPDFStructure* st = FSelDoc->Structure();
    st->PDFPrecision = std::string("0.00000000").substr(0, static_cast<size_t>(NewPrecision) + 2);
    st->PDFPrecNum = NewPrecision;
    if (TPDFPageTree* tree = FSelDoc->PageTree(); tree && tree->Painter())
        tree->Painter()->PDFPrecNum = NewPrecision;
    if (TPDFPainter* p = Painter()) p->PDFPrecNum = NewPrecision;
    return 1;
}

int32_t TVelmoPDFImpl::SetDecodeMode(int32_t NewDecodeMode) {
    if (NewDecodeMode < 1 || NewDecodeMode > 3) return 0;
    FDefaultDecodeMode = NewDecodeMode;
    return 1;
}

int32_t TVelmoPDFImpl::SetTempPath(const std::u16string& NewPath) {
    // An empty path names no folder; with the separator added it would name
    // the root of the file system.
    if (NewPath.empty()) return 0;
    const std::u16string old = FTempPath;
    FTempPath = NewPath;
    if (!EndsWithSeparator(FTempPath)) FTempPath += u'/';
    const int32_t r = DirectoryExistsWide(FTempPath) ? TestTempPath() : 0;
    if (r == 0) FTempPath = old;
    return r;
}

std::u16string TVelmoPDFImpl::GetTempPath() { return FTempPath; }

int32_t TVelmoPDFImpl::TestTempPath() {
    if (!DirectoryExistsWide(FTempPath)) return 0;
    const std::u16string name = FTempPath + AnsiBytesToWide(NewUniqueID()) + u".dat";
    int32_t result = 0;
    try {
        if (FileExistsWide(name)) DeleteFileWide(name);
        if (!FileExistsWide(name)) {
            const uint16_t written = static_cast<uint16_t>(1 + RandomBelow(65535));
            {
                TVelmoPDFWideFileStream out(name, 0xFF10);
                out.WriteBuffer(&written, 2);
            }
            uint16_t read = 0;
            {
                TVelmoPDFWideFileStream in(name, 0x0000);
                in.ReadBuffer(&read, 2);
            }
            result = read == written ? 1 : 0;
        }
    } catch (...) {
        // The test answers whether the folder takes a file: whatever stops
        // it, it does not.
        result = 0;
    }
    DeleteFileWide(name);
    return result;
}

int32_t TVelmoPDFImpl::SetTempFile(const std::u16string& FileName) {
    return FSelDoc->SetTempFileName(FileName) ? 1 : 0;
}

int32_t TVelmoPDFImpl::GetObjectCount() { return FSelDoc->GetObjCount(); }

int32_t TVelmoPDFImpl::GetMaxObjectNumber() { return FSelDoc->MaxObjNum(); }

std::string TVelmoPDFImpl::GetObjectToString(int32_t ObjectNumber) {
    return FSelDoc->GetObjectSource(ObjectNumber);
}

int32_t TVelmoPDFImpl::SetObjectFromString(int32_t ObjectNumber, const std::string& Source) {
    if (ObjectNumber < 1 || ObjectNumber > GetMaxObjectNumber()) return 0;
    FSelDoc->SetObjectSource(ObjectNumber, Source);
    return 1;
}

int32_t TVelmoPDFImpl::CreateNewObject() { return FSelDoc->CreateNewObject(); }

int32_t TVelmoPDFImpl::CheckObjects() {
    FSelDoc->CheckObjects();
    return 1;
}

int32_t TVelmoPDFImpl::GetObjectDecodeError(int32_t ObjectNumber) {
    return FSelDoc->GetObjectDecodeError(ObjectNumber) ? 1 : 0;
}

int32_t TVelmoPDFImpl::GetStringListCount(int32_t StringListID) {
    auto* l = static_cast<TVelmoPDFStringList*>(IDToObject(StringListID, TVPLIDKind::idStringList));
    return l ? l->Count() : 0;
}

std::u16string TVelmoPDFImpl::GetStringListItem(int32_t StringListID, int32_t ItemIndex) {
    auto* l = static_cast<TVelmoPDFStringList*>(IDToObject(StringListID, TVPLIDKind::idStringList));
    if (l == nullptr || ItemIndex < 1 || ItemIndex > l->Count()) return {};
    return AnsiToWide(l->Get(ItemIndex - 1));
}

int32_t TVelmoPDFImpl::ReleaseStringList(int32_t StringListID) {
    auto* l = static_cast<TVelmoPDFStringList*>(IDToObject(StringListID, TVPLIDKind::idStringList));
    if (l == nullptr) return 0;
    ForgetObject(l);
    for (auto it = FStringLists.begin(); it != FStringLists.end(); ++it) {
        if (it->get() == l) {
            FStringLists.erase(it);
            break;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Rendering used by the conversion tool

// Pages are drawn by the page renderer, which this library does not have
// yet: no page file is written.
}  // namespace velmo
