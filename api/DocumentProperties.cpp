// The selected document's descriptive and viewer-facing properties:
// information entries, custom catalog data, metadata, identity, viewer
// preferences, page layout and mode, compatibility switches and PDF/A mode.
#include <array>
#include <exception>

#include "api/VelmoPDFImpl.h"
#include "core/FileHelpers.h"
#include "core/StringHelpers.h"
#include "core/Unicode.h"
#include "document/CatalogSettings.h"
#include "platform/files/FileStream.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

namespace {

// Information keys the caller may not treat as custom entries. The dates
// pass: they have keys of their own only for reading in full form.
constexpr std::string_view kRefusedInfoKeys = "/Author/Title/Subject/Keywords/Creator/Producer/";

constexpr std::array<std::string_view, 9> kInfoKeyNames = {
    "", "Author", "Title", "Subject", "Keywords", "Creator", "Producer", "CreationDate", "ModDate"};

enum class TPrefKind : uint8_t { Bool, Name, Number };

struct TViewerPref {
    std::string_view Key;
    TPrefKind Kind;
    std::array<std::string_view, 5> Names;  // value number to name; empty past the last
};

constexpr std::array<std::string_view, 5> kBoxNames = {"MediaBox", "CropBox", "BleedBox", "TrimBox",
                                                       "ArtBox"};

// Options 1 … 16.
constexpr std::array<TViewerPref, 16> kViewerPrefs = {{
    {"HideToolbar", TPrefKind::Bool, {}},
    {"HideMenubar", TPrefKind::Bool, {}},
    {"HideWindowUI", TPrefKind::Bool, {}},
    {"FitWindow", TPrefKind::Bool, {}},
    {"CenterWindow", TPrefKind::Bool, {}},
    {"DisplayDocTitle", TPrefKind::Bool, {}},
    {"NonFullScreenPageMode", TPrefKind::Name, {"UseNone", "UseOutlines", "UseThumbs", "UseOC"}},
    {"Direction", TPrefKind::Name, {"L2R", "R2L"}},
    {"ViewArea", TPrefKind::Name, kBoxNames},
    {"ViewClip", TPrefKind::Name, kBoxNames},
    {"PrintArea", TPrefKind::Name, kBoxNames},
    {"PrintClip", TPrefKind::Name, kBoxNames},
    {"PrintScaling", TPrefKind::Name, {"None", "AppDefault"}},
    {"Duplex", TPrefKind::Name, {"Simplex", "DuplexFlipShortEdge", "DuplexFlipLongEdge"}},
    {"PickTrayByPDFSize", TPrefKind::Bool, {}},
    {"NumCopies", TPrefKind::Number, {}},
}};

std::u16string VersionText(std::string_view Version) {
    std::u16string W;
    W.reserve(Version.size());
    for (unsigned char C : Version) W += C > 126 ? char16_t(0xFFFD) : char16_t(C);
    return W;
}

TPDFStorageMode ModeFromOptions(int32_t Options) {
    return Options == 1 ? smStream : Options == 2 ? smCompressedStream : smString;
}

}  // namespace

// ---- Information and catalog ----

std::u16string TVelmoPDFImpl::GetInformation(int32_t Key) {
    if (Key == 0) return VersionText(FSelDoc->Version());
    if (Key < 1 || Key > 8) return {};
    std::u16string Value = FSelDoc->GetInfo(kInfoKeyNames[static_cast<size_t>(Key)]);
    if (Key < 7) return Value;
    std::optional<std::u16string> Date = CompleteInfoDate(Value);
    if (!Date) {
        FLastErrorCode = kErrorDateOrEmpty;
        return {};
    }
    return *Date;
}

int32_t TVelmoPDFImpl::SetInformation(int32_t Key, const std::u16string& NewValue) {
    if (Key < 0 || Key > 9) {
        FLastErrorCode = kErrorInformationKey;
        return 0;
    }
    if (Key == 9) {
        FSelDoc->SetInfo("dc:subject", NewValue, smString);
        return 1;
    }
    if (Key == 0) {
        static constexpr std::array<std::u16string_view, 8> kVersions = {
            u"1.0", u"1.1", u"1.2", u"1.3", u"1.4", u"1.5", u"1.6", u"1.7"};
        for (std::u16string_view V : kVersions)
            if (NewValue == V) FSelDoc->SetVersion(WideToAnsi(NewValue));
    } else {
        FSelDoc->SetInfo(kInfoKeyNames[static_cast<size_t>(Key)], NewValue, smString);
        if (Key == 8) FSelDoc->FUserModDate = true;
    }
    // A date not in full form reads back otherwise (and sets 999): 0,
    // although it was stored.
    return GetInformation(Key) == NewValue ? 1 : 0;
}

std::u16string TVelmoPDFImpl::GetCustomInformation(const std::u16string& Key) {
    const std::string K = WideToAnsi(Key);
    if (IsListedKey(kRefusedInfoKeys, K)) return {};
    return FSelDoc->GetInfo(K);
}

int32_t TVelmoPDFImpl::SetCustomInformation(const std::u16string& Key, const std::u16string& NewValue) {
    const std::string K = WideToAnsi(Key);
    if (IsListedKey(kRefusedInfoKeys, K)) return 0;
    FSelDoc->SetInfo(K, NewValue, smString);
    return 1;
}

int32_t TVelmoPDFImpl::RemoveCustomInformation(const std::u16string& Key) {
    FSelDoc->RemoveInfo(WideToAnsi(Key));
    return 1;
}

std::u16string TVelmoPDFImpl::GetCustomKeys(int32_t Location) {
    if (Location == 1) return AnsiToWide(FSelDoc->GetInfoKeys());
    if (Location == 2) return AnsiToWide(FSelDoc->GetCatalogKeys());
    return {};
}

std::u16string TVelmoPDFImpl::GetCatalogInformation(const std::u16string& Key) {
    const std::string K = WideToAnsi(Key);
    if (IsListedKey(kStandardCatalogKeys, K)) return {};
    return FSelDoc->GetCatalogInfo(K);
}

int32_t TVelmoPDFImpl::SetCatalogInformation(const std::u16string& Key,
                                         const std::u16string& NewValue) {
    const std::string K = WideToAnsi(Key);
    if (IsListedKey(kStandardCatalogKeys, K)) return 0;
    FSelDoc->SetCatalogInfo(K, NewValue, smString);
    return 1;
}

std::string TVelmoPDFImpl::RetrieveCustomDataToString(const std::string& Key, int32_t Location) {
    if (Location == 1 && !IsListedKey(kRefusedInfoKeys, Key)) return FSelDoc->GetRawInfo(Key);
    if (Location == 2 && !IsListedKey(kStandardCatalogKeys, Key))
        return FSelDoc->GetRawCatalogInfo(Key);
    return {};
}

int32_t TVelmoPDFImpl::StoreCustomDataFromString(const std::string& Key, const std::string& NewValue,
                                             int32_t Location, int32_t Options) {
    if (Location == 1) {
        if (IsListedKey(kRefusedInfoKeys, Key)) return 0;
        FSelDoc->SetRawInfo(Key, NewValue, smString);
        return 1;
    }
    if (Location == 2) {
        if (IsListedKey(kStandardCatalogKeys, Key)) return 0;
        FSelDoc->SetRawCatalogInfo(Key, NewValue, ModeFromOptions(Options));
        return 1;
    }
    return 0;
}

int32_t TVelmoPDFImpl::RetrieveCustomDataToFile(const std::u16string& Key,
                                            const std::u16string& FileName, int32_t Location) {
    if (FileExistsWide(FileName)) {
        DeleteFileWide(FileName);
        if (FileExistsWide(FileName)) return 0;
    }
    const std::string Data = RetrieveCustomDataToString(WideToAnsi(Key), Location);
    if (Data.empty()) return 0;
    WriteFileReplacing(FileName, [&](TStream& Out) {
        Out.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
    });
    return 1;
}

int32_t TVelmoPDFImpl::StoreCustomDataFromFile(const std::u16string& Key,
                                           const std::u16string& FileName, int32_t Location,
                                           int32_t Options) {
    if (!FileExistsWide(FileName)) return 0;
    std::string Data;
    {
        TVelmoPDFWideFileStream In(FileName, fmOpenRead | fmShareDenyWrite);
        const int64_t Size = In.Size();
        if (Size < 0) return 0;
        Data.resize(static_cast<size_t>(Size));
        if (Size > 0) In.ReadBuffer(Data.data(), Size);
    }
    return StoreCustomDataFromString(WideToAnsi(Key), Data, Location, Options);
}

int32_t TVelmoPDFImpl::SetHeaderCommentsFromString(const std::string& Source) {
    FSelDoc->SetHeaderComments(Source);
    return 1;
}

// ---- Metadata and identity ----

std::u16string TVelmoPDFImpl::GetDocumentMetadata() { return XMPPacketToWide(FSelDoc->GetMetadata()); }

int32_t TVelmoPDFImpl::SetDocumentMetadata(const std::u16string& XMP) {
    FSelDoc->SetMetadata(WideToUTF8(XMP));
    return 1;
}

std::u16string TVelmoPDFImpl::GetDocumentIdentifier(int32_t Part, int32_t Options) {
    return AnsiToWide(FSelDoc->GetDocID(Part, Options));
}

std::u16string TVelmoPDFImpl::GetDocumentResourceList() {
    return AnsiToWide(FSelDoc->GetResourceList());
}

std::u16string TVelmoPDFImpl::GetDocumentFileName() { return FSelDoc->SourceFileName; }

int64_t TVelmoPDFImpl::GetDocumentFileSize() { return static_cast<int64_t>(FSelDoc->SourceFileSize); }

int32_t TVelmoPDFImpl::GetDocumentRepaired() { return FSelDoc->Repaired() ? 1 : 0; }

int32_t TVelmoPDFImpl::IsLinearized() {
    return FSelDoc->Linearized() ? 1 : 0;
}

int32_t TVelmoPDFImpl::IsTaggedPDF() { return FSelDoc->IsTaggedPDF() ? 1 : 0; }

// ---- Viewer ----

int32_t TVelmoPDFImpl::SetViewerPreferences(int32_t Option, int32_t NewValue) {
    if (Option < 1 || Option > 16) return 0;
    const TViewerPref& P = kViewerPrefs[static_cast<size_t>(Option - 1)];
    switch (P.Kind) {
        case TPrefKind::Bool:
            if (NewValue != 0 && NewValue != 1) return 0;
            return FSelDoc->SetBoolViewerPreferences(P.Key, NewValue == 1) ? 1 : 0;
        case TPrefKind::Name:
            if (NewValue < 0 || NewValue >= static_cast<int32_t>(P.Names.size()) ||
                P.Names[static_cast<size_t>(NewValue)].empty())
                return 0;
            return FSelDoc->SetNameViewerPreferences(P.Key, P.Names[static_cast<size_t>(NewValue)])
                       ? 1
                       : 0;
        case TPrefKind::Number:
            if (NewValue <= 0) return 0;
            return FSelDoc->SetNumberViewerPreferences(P.Key, NewValue) ? 1 : 0;
    }
    return 0;
}

int32_t TVelmoPDFImpl::GetViewerPreferences(int32_t Option) {
    if (Option < 1 || Option > 16) return 0;
    const TViewerPref& P = kViewerPrefs[static_cast<size_t>(Option - 1)];
    TPDFObject* V = FSelDoc->GetViewerPreferences(P.Key);
    if (auto* N = ObjAs<TPDFName>(V)) {
        for (size_t I = 0; I < P.Names.size(); ++I)
            if (!P.Names[I].empty() && N->Name() == P.Names[I]) return static_cast<int32_t>(I);
        return 0;
    }
    if (auto* Num = ObjAs<TPDFNumeric>(V)) return Num->AsInteger();
    if (auto* B = ObjAs<TPDFBoolean>(V)) return B->AsBoolean() ? 1 : 0;
    return 0;
}

int32_t TVelmoPDFImpl::SetPageLayout(int32_t NewPageLayout) {
    if (NewPageLayout < 0 || NewPageLayout > 6) NewPageLayout = 0;
    const bool Done = FSelDoc->SetPageLayout(static_cast<TPDFPageLayout>(NewPageLayout));
    // Two-page layouts came with version 1.5.
    if ((NewPageLayout == plTwoPageLeft || NewPageLayout == plTwoPageRight) &&
        FSelDoc->Version() < "1.5")
        FSelDoc->SetVersion("1.5");
    return Done ? 1 : 0;
}

int32_t TVelmoPDFImpl::GetPageLayout() { return FSelDoc->GetPageLayout(); }

int32_t TVelmoPDFImpl::SetPageMode(int32_t NewPageMode) {
    if (NewPageMode < 0 || NewPageMode > 5) NewPageMode = 0;
    return FSelDoc->SetPageMode(static_cast<TPDFPageMode>(NewPageMode)) ? 1 : 0;
}

int32_t TVelmoPDFImpl::GetPageMode() { return FSelDoc->GetPageMode(); }

// ---- Compatibility and PDF/A ----

int32_t TVelmoPDFImpl::SetCompatibility(int32_t CompatibilityItem, int32_t CompatibilityMode) {
    if (CompatibilityItem < 100 || CompatibilityItem > 199) return 0;
    const std::string Token = '[' + std::to_string(CompatibilityItem) + ']';
    const size_t At = FCompatibility.find(Token);
    if (CompatibilityMode == 1) {
        if (At == std::string::npos) FCompatibility += Token;
    } else if (CompatibilityMode == 0) {
        if (At != std::string::npos) FCompatibility.erase(At, Token.size());
    } else {
        return 0;
    }
    return 1;
}

int32_t TVelmoPDFImpl::SetPDFAMode(int32_t NewMode) {
    if (!FSelDoc->SetPDFAMode(NewMode)) return 0;
    if (NewMode == 1) {
        FSelDoc->SetMarkInfo(true);
        FSelDoc->AddOutputIntent("DeviceRGB");
        return 1;
    }
    if (NewMode == 2) {
        FSelDoc->AddOutputIntent("DeviceRGB");
        return 1;
    }
    return 0;
}

}  // namespace velmo
