#include "direct/Signer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/Digests.h"
#include "core/FileHelpers.h"
#include "core/Objects.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "direct/SignDocument.h"
#include "platform/files/Stream.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

namespace {

constexpr std::string_view kTrialText = "12345678901234567890";
// Zero bytes of the byte-range placeholder: written as "<" + 200 zeros +
// ">", 202 characters, enough for four numbers of any file size.
constexpr size_t kByteRangeZeros = 200;
// Largest signature length a pass-through signing reserves room for.
constexpr int64_t kMaxPassthroughLength = int64_t{1} << 24;

// Opens the file and reads its first byte (and, with Write, writes it back);
// others may read it meanwhile.
bool CanOpenFile(const std::u16string& FileName, bool Write) {
    try {
        auto f = CreateWideFileStream(FileName, Write ? (fmOpenReadWrite | fmShareDenyWrite)
                                                      : (fmOpenRead | fmShareDenyWrite));
        if (f->Size() > 0) {
            char c = 0;
            f->ReadBuffer(&c, 1);
            if (Write) {
                f->SetPosition(0);
                f->WriteBuffer(&c, 1);
            }
        }
        return true;
    } catch (const EStreamError&) {
        return false;
    }
}

std::unique_ptr<TStream> OpenExisting(const std::u16string& FileName) {
    if (!FileExistsWide(FileName)) return nullptr;
    try {
        return CreateWideFileStream(FileName, fmOpenReadWrite | fmShareExclusive);
    } catch (const EStreamError&) {
        return nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Signer

TVelmoPDFSigner::TVelmoPDFSigner(const TPDFEngineServices* Services)
    : FPDFDoc(std::make_unique<TVelmoPDFSignDoc>(Services)),
      FPFXFile(std::make_unique<TVelmoPDFPFXFile>()),
      FStructure(std::make_unique<TPDFStructure>()),
      FSubFilter(kDefaultSignSubFilter) {
    FSigValue = FStructure->NewDictionary();
}

TVelmoPDFSigner::~TVelmoPDFSigner() = default;

void TVelmoPDFSigner::SetInPlace() { FInPlace = true; }

void TVelmoPDFSigner::SetPassthrough(int32_t SignatureLength) {
    FPassthrough = true;
    FPassthroughSignatureLength = std::max(SignatureLength, 0);
}

TVelmoPDFSignerResult TVelmoPDFSigner::OpenPDF(const std::u16string& FileName,
                                               const std::u16string& Password) {
    if (!FileExistsWide(FileName)) return srFileNotFound;
    if (FInPlace) {
        FTargetFileName = FileName;
        if (!CanOpenFile(FileName, true)) return srCannotRead;
    } else if (!CanOpenFile(FileName, false)) {
        return srCannotRead;
    }
    return FPDFDoc->Open(FileName, Password, FInPlace) ? srOkay : srWrongPassword;
}

TVelmoPDFSignerResult TVelmoPDFSigner::OpenPDFStream(TStream* SourceStream,
                                                     const std::u16string& Password) {
    return FPDFDoc->OpenStream(SourceStream, Password) ? srOkay : srWrongPassword;
}

TVelmoPDFSignerResult TVelmoPDFSigner::OpenPDFString(const std::string& SourceString,
                                                     const std::u16string& Password) {
    return FPDFDoc->OpenString(SourceString, Password) ? srOkay : srWrongPassword;
}

TVelmoPDFSignerResult TVelmoPDFSigner::OpenPFX(const std::u16string& FileName,
                                               const std::string& Password, bool UseMachineKeyset) {
    if (!FileExistsWide(FileName)) return srFileNotFound;
    if (!CanOpenFile(FileName, false)) return srCannotRead;
    return FPFXFile->Open(FileName, Password, UseMachineKeyset);
}

void TVelmoPDFSigner::SelectField(const std::u16string& FieldName, int32_t FieldPage) {
    if (!FPDFDoc->HasSignatureField(FieldName)) FPDFDoc->AddSignatureField(FieldName, FieldPage);
    FPDFDoc->SetSignatureFlags(3);
    FSignatureField = FieldName;

    int64_t length = 0;  // hexadecimal digits of the /Contents placeholder
    if (FPassthrough) {
        length = 2 * std::min<int64_t>(FPassthroughSignatureLength, kMaxPassthroughLength);
    } else {
        // A signature with the same key and sub-filter, with room to spare.
        length = 2 * static_cast<int64_t>(
                         FPFXFile->SignData(std::string(kTrialText), FSubFilter).size()) +
                 512;
    }
    TPDFStructure* s = FStructure.get();
    FSigValue->Clear();
    FSigValue->Add("Type", s->NewName("Sig"));
    FSigValue->Add("Filter", s->NewName("Adobe.PPKLite"));
    FSigValue->Add("SubFilter", s->NewName(FSubFilter));
    FSigValue->Add("Contents",
                   s->NewString(std::string(static_cast<size_t>(length / 2), '\0'), smHex));
    FSigValue->Add("ByteRange", s->Decode("[ <" + std::string(kByteRangeZeros, '0') + "> ]"));
    FSigValue->Add("M", s->NewString(NowAsPDFDate(), smLiteral));
}

void TVelmoPDFSigner::SetSignatureProperty(TVelmoPDFSignatureProperty SignatureProperty,
                                           const std::string& NewValue) {
    TPDFStructure* s = FStructure.get();
    switch (SignatureProperty) {
        case spReason:
            FSigValue->Add("Reason", s->NewString(NewValue, smLiteral));
            break;
        case spLocation:
            FSigValue->Add("Location", s->NewString(NewValue, smLiteral));
            break;
        case spContactInfo:
            FSigValue->Add("ContactInfo", s->NewString(NewValue, smLiteral));
            break;
        case spFieldImage:
            FImageData = NewValue;
            break;
        case spSubFilter:
            FSubFilter = NewValue;
            break;
        case spFieldImageOptions:
            FImageOptions = StrToIntDefA(NewValue, 0);
            break;
    }
}

void TVelmoPDFSigner::SetSignatureBounds(double Left, double Top, double Width, double Height) {
    FSetBounds = true;
    FBoundsLeft = Left;
    FBoundsTop = Top;
    FBoundsWidth = Width;
    FBoundsHeight = Height;
}

bool TVelmoPDFSigner::AppendToFile(const std::u16string& FileName) {
    if (!FPDFDoc->IsOpen()) return false;
    FPDFDoc->SetSignatureValue(FSignatureField, FSigValue->Output());
    if (FSetBounds)
        FPDFDoc->SetSignatureBounds(FSignatureField, FBoundsLeft, FBoundsTop, FBoundsWidth,
                                    FBoundsHeight);
    FPDFDoc->SetSignatureImage(FSignatureField, FImageData, FImageOptions);
    const bool inPlace = FileName.empty();
    if (!FPDFDoc->AppendToFile(FileName)) return false;
    if (inPlace) {
        FOldLength = FPDFDoc->AppendStart();
    } else if (!FInPlace) {
        FTargetFileName = FileName;
        FMadeTarget = true;
    }
    return true;
}

bool TVelmoPDFSigner::AppendToStream(TStream* TargetStream) {
    if (!FPDFDoc->IsOpen()) return false;
    FPDFDoc->SetSignatureValue(FSignatureField, FSigValue->Output());
    if (FSetBounds)
        FPDFDoc->SetSignatureBounds(FSignatureField, FBoundsLeft, FBoundsTop, FBoundsWidth,
                                    FBoundsHeight);
    FPDFDoc->SetSignatureImage(FSignatureField, FImageData, FImageOptions);
    if (!FPDFDoc->AppendToStream(TargetStream)) return false;
    FTargetStream = TargetStream;
    return true;
}

bool TVelmoPDFSigner::ByteRangeText(const std::array<int64_t, 4>& Range, size_t Width,
                                    std::string& Text) {
    Text = Int64ToStrA(Range[0]) + ' ' + Int64ToStrA(Range[1]) + ' ' + Int64ToStrA(Range[2]) + ' ' +
           Int64ToStrA(Range[3]);
    if (Text.size() > Width) return false;
    Text.resize(Width, ' ');
    return true;
}

bool TVelmoPDFSigner::SignatureHex(const std::string& Signature, size_t Width, std::string& Hex) {
    if (Signature.size() > Width / 2) return false;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    Hex.clear();
    Hex.reserve(Width);
    for (unsigned char c : Signature) {
        Hex += kDigits[c >> 4];
        Hex += kDigits[c & 15];
    }
    Hex.resize(Width, '0');
    return true;
}

bool TVelmoPDFSigner::ApplySignature() {
    bool ok = false;
    try {
        ok = Patch();
    } catch (const EVelmoError&) {
        ok = false;
    }
    if (!ok) CutBack();
    return ok;
}

void TVelmoPDFSigner::CutBack() {
    // A file made for the signed copy goes: unsigned, it is not what was
    // asked for.
    if (FMadeTarget) {
        DeleteFileWide(FTargetFileName);
        return;
    }
    // An in-place signing that fails leaves the file as it was, not with an
    // update whose signature is missing.
    if (!FInPlace || FOldLength < 0) return;
    try {
        if (auto f = OpenExisting(FTargetFileName); f && f->Size() > FOldLength)
            f->SetSize(FOldLength);
    } catch (const EStreamError&) {
    }
}

bool TVelmoPDFSigner::Patch() {
    std::unique_ptr<TStream> file;
    TStream* target = nullptr;
    if (!FTargetFileName.empty() || !FTargetStream) {
        file = OpenExisting(FTargetFileName);
        target = file.get();
    } else {
        target = FTargetStream;
    }
    if (!target) return false;

    const int64_t p = FPDFDoc->SignatureFieldPosition();
    const int64_t n = FPDFDoc->SignatureFieldLength();
    const int64_t size = target->Size();
    if (p < 0 || n <= 0 || n > size || p > size - n) return false;
    std::string s(static_cast<size_t>(n), '\0');
    target->SetPosition(p);
    target->ReadBuffer(s.data(), n);

    const size_t contents = s.find("/Contents");
    if (contents == std::string::npos) return false;
    const size_t c1 = s.find('<', contents);
    const size_t c2 = c1 == std::string::npos ? c1 : s.find('>', c1 + 1);
    const size_t range = s.find("/ByteRange");
    const size_t r1 = range == std::string::npos ? range : s.find('<', range);
    const size_t r2 = r1 == std::string::npos ? r1 : s.find('>', r1 + 1);
    if (c2 == std::string::npos || r2 == std::string::npos) return false;

    const int64_t a = p + static_cast<int64_t>(c1);
    const int64_t b = p + static_cast<int64_t>(c2) + 1;
    if (b > size) return false;
    FByteRange = {0, a, b, size - b};
    std::string rangeText;
    if (!ByteRangeText(FByteRange, r2 - r1 + 1, rangeText)) return false;
    s.replace(r1, rangeText.size(), rangeText);
    target->SetPosition(p);
    target->WriteBuffer(s);

    std::string signature;
    if (!FPassthrough) {
        if (FSubFilter == "adbe.pkcs7.detached") {
            // Both ranges handed over piece by piece, the file never whole
            // in memory.
            int64_t pos = 0;
            auto read = [&](uint8_t* Buffer, uint32_t Count) {
                uint32_t done = 0;
                while (done < Count) {
                    if (pos == a) pos = b;
                    const int64_t end = pos < a ? a : size;
                    const int64_t take = std::min<int64_t>(Count - done, end - pos);
                    if (take <= 0) return false;
                    target->SetPosition(pos);
                    if (target->Read(Buffer + done, take) != take) return false;
                    pos += take;
                    done += static_cast<uint32_t>(take);
                }
                return true;
            };
            signature =
                FPFXFile->SignContent(static_cast<uint64_t>(a + (size - b)), read, FSubFilter);
        } else {
            // The sha1 sub-filter embeds the SHA-1 digest of the ranges (any
            // other gets no signature).
            const std::string digest = SHA1OfStreamRanges(*target, a, b, size - b);
            signature = FPFXFile->SignData(digest, FSubFilter);
        }
        // No signature (an unknown sub-filter, a key that cannot sign) is a
        // failure, not a file whose zeros pass for one.
        if (signature.empty()) return false;
    }
    std::string hex;
    if (!SignatureHex(signature, c2 - c1 - 1, hex)) return false;
    s.replace(c1 + 1, hex.size(), hex);
    target->SetPosition(p);
    target->WriteBuffer(s);
    return true;
}

int64_t TVelmoPDFSigner::GetByteRange(int32_t Index) const {
    return Index >= 0 && Index < 4 ? FByteRange[static_cast<size_t>(Index)] : 0;
}

// ---------------------------------------------------------------------------
// Sign process

int32_t TVelmoPDFSignProcess::Sign() {
    SignResult = [this]() -> int32_t {
        if (SignatureFieldName.empty()) return 12;
        TVelmoPDFSigner signer;
        TVelmoPDFSignerResult opened = srOkay;
        switch (SourceDataType) {
            case dtFile:
                if (InPlace) signer.SetInPlace();
                opened = signer.OpenPDF(SourceFileName, SourcePassword);
                break;
            case dtStream:
                opened = signer.OpenPDFStream(SourceStream, SourcePassword);
                break;
            case dtString:
                opened = signer.OpenPDFString(SourceString, SourcePassword);
                break;
        }
        switch (opened) {
            case srOkay:
                break;
            case srFileNotFound:
                return 2;
            case srCannotRead:
                return 3;
            case srWrongPassword:
                return 4;
            default:
                return 0;
        }
        if (Passthrough) {
            signer.SetPassthrough(PassthroughSignatureLength);
        } else {
            const TVelmoPDFSignerResult pfx =
                signer.OpenPFX(PFXFileName, WideToAnsi(PFXPassword), UseMachineKeyset);
            if (pfx != srOkay) return 4 + static_cast<int32_t>(pfx);
        }
        signer.SetSignatureProperty(spSubFilter, SubFilter);
        signer.SelectField(SignatureFieldName, FieldPage);
        signer.SetSignatureProperty(spReason, WideToAnsi(Reason));
        signer.SetSignatureProperty(spLocation, WideToAnsi(Location));
        signer.SetSignatureProperty(spContactInfo, WideToAnsi(ContactInfo));
        if (!FieldImageFileName.empty()) {
            try {
                auto f = CreateWideFileStream(FieldImageFileName, fmOpenRead | fmShareDenyWrite);
                std::string data(static_cast<size_t>(std::max<int64_t>(f->Size(), 0)), '\0');
                if (!data.empty()) f->ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
                signer.SetSignatureProperty(spFieldImage, data);
                signer.SetSignatureProperty(spFieldImageOptions, IntToStrA(FieldImageOptions));
            } catch (const EStreamError&) {
                // The signature goes without an image.
            }
        }
        if (SetFieldBounds)
            signer.SetSignatureBounds(FieldBoundsLeft, FieldBoundsTop, FieldBoundsWidth,
                                      FieldBoundsHeight);
        int32_t result = 0;
        switch (TargetDataType) {
            case dtFile:
                result = !signer.AppendToFile(InPlace ? std::u16string() : TargetFileName) ? 10
                         : !signer.ApplySignature()                                        ? 11
                                                                                           : 1;
                break;
            case dtStream:
                result = !signer.AppendToStream(TargetStream) ? 10
                         : !signer.ApplySignature()           ? 11
                                                              : 1;
                break;
            case dtString: {
                TMemoryStream out;
                result = !signer.AppendToStream(&out) ? 10 : !signer.ApplySignature() ? 11 : 1;
                if (result == 1) TargetString = out.Bytes();
                break;
            }
        }
        if (Passthrough)
            for (int32_t i = 0; i < 4; ++i)
                ByteRange[static_cast<size_t>(i)] = signer.GetByteRange(i);
        return result;
    }();
    return SignResult;
}

}  // namespace velmo
