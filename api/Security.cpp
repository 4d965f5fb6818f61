// Encryption of the selected document and of whole files, the security
// report, the removal of a document's encryption and usage rights, and
// files signed with a key from a PFX file, in one call or by sign process.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_map>

#include "api/CallerStream.h"
#include "api/FileToolsSupport.h"
#include "api/VelmoPDFImpl.h"
#include "core/Digests.h"
#include "core/FileHelpers.h"
#include "core/Objects.h"
#include "core/Structure.h"
#include "core/Unicode.h"
#include "direct/Signer.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "direct/SmartWriter.h"
#include "document/Document.h"
#include "platform/files/WideFile.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

namespace security_ops {
namespace {

// Objects the scratch structure of a file rewrite holds before a new one
// takes its place.
constexpr int32_t kScratchObjects = 100;

// The flag byte a permissions value carries, when its check byte matches.
bool PermissionFlags(int32_t Permissions, uint32_t& Flags) {
    const uint32_t P = static_cast<uint32_t>(Permissions);
    Flags = P & 0xFF;
    return ((P >> 16) & 0xFF) == (Flags ^ 0xCD);
}

TPDFPermissions BasicSet(uint32_t Flags) {
    TPDFPermissions Set;
    if (Flags & 1) Set.Include(ppCanPrint);
    if (Flags & 2) Set.Include(ppCanCopy);
    if (Flags & 4) Set.Include(ppCanChange);
    if (Flags & 8) Set.Include(ppCanAddNotes);
    return Set;
}

TPDFExtraPermissions ExtraSet(uint32_t Flags) {
    TPDFExtraPermissions Set;
    if (Flags & 16) Set.Include(ppCanFillFields);
    if (Flags & 32) Set.Include(ppCanCopyAccess);
    if (Flags & 64) Set.Include(ppCanAssemble);
    if (Flags & 128) Set.Include(ppCanPrintFull);
    return Set;
}

// Passwords of the AES-256 handlers are UTF-8, the others' ANSI bytes.
std::string PasswordBytes(const std::u16string& Password, int32_t Strength) {
    return Strength >= 3 ? WideToUTF8(Password) : WideToAnsi(Password);
}

constexpr TPDFEncryptionStrength kDocStrength[] = {esStd, es128Bit, esAES128Bit, esAES256Bit,
                                                   esAES256BitAcroX};
constexpr TSmartPDFEncryptionStrength kFileStrength[] = {ssStd, ss128Bit, ssAES128Bit,
                                                         ssAES256Bit, ssAES256BitAcroX};

// Why a file could not be encrypted or decrypted.
struct TFileCryptError : EVelmoError {
    explicit TFileCryptError(int32_t ACode) : EVelmoError("file not encrypted or decrypted", ekInvalidArgument), Code(ACode) {}
    int32_t Code;
};

// The object number the trailer's /Encrypt names; 0 when it is direct or
// absent.
int32_t EncryptObjNum(TSmartPDFReader& Reader) {
    TPDFDictionary* T = Reader.TrailerDict();
    if (T == nullptr) return 0;
    auto* Ref = ObjAs<TPDFIndRef>(T->FindValueByKeyName("Encrypt", false));
    return Ref ? Ref->ObjNum : 0;
}

// The input file opened for reading (others may read it too) and read
// with Password by a reader and an information object; raises
// TFileCryptError 401 when it cannot be opened, 409 when it is damaged.
void OpenCryptInput(filetools::TOpenedFile& F, const std::u16string& FileName,
                    const std::u16string& Password) {
    try {
        F.OpenFile(FileName);
    } catch (const EVelmoError& E) {
        filetools::PassOnMissingLibrary(E);
        throw TFileCryptError{kErrorInputFile};
    }
    if (!F.ReadStream(*F.OwnStream, Password)) throw TFileCryptError{kErrorNotPDF};
}

}  // namespace
}  // namespace security_ops

using namespace security_ops;

// ---------------------------------------------------------------------------
// The selected document

int32_t TVelmoPDFImpl::EncodePermissions(int32_t CanPrint, int32_t CanCopy, int32_t CanChange,
                                     int32_t CanAddNotes, int32_t CanFillFields,
                                     int32_t CanCopyAccess, int32_t CanAssemble,
                                     int32_t CanPrintFull) {
    const int32_t Args[] = {CanPrint,      CanCopy,       CanChange,   CanAddNotes,
                            CanFillFields, CanCopyAccess, CanAssemble, CanPrintFull};
    int32_t Flags = 0;
    for (int I = 0; I < 8; ++I)
        if (Args[I] == 1) Flags |= 1 << I;
    return Flags + (((Flags ^ 0xABCD) & 0xFF) << 16);
}

int32_t TVelmoPDFImpl::Encrypt(const std::u16string& Owner, const std::u16string& User,
                           int32_t Strength, int32_t Permissions) {
    if (FSelDoc->PDFAMode() == 1 || FSelDoc->PDFAMode() == 2) {
        FLastErrorCode = kErrorPDFAMode;
        return 0;
    }
    if (EncryptionStatus() != 0) {
        FLastErrorCode = kErrorAlreadyEncrypted;
        return 0;
    }
    if (Strength < 0 || Strength > 4) {
        FLastErrorCode = kErrorEncryptStrength;
        return 0;
    }
    uint32_t Flags = 0;
    if (!PermissionFlags(Permissions, Flags)) {
        FLastErrorCode = kErrorEncryptPermissions;
        return 0;
    }
    if (Strength == 2) FSelDoc->SetMinimumVersion("1.6");
    if (Strength >= 3) FSelDoc->SetMinimumVersion("1.7");
    if (Strength == 4) FSelDoc->SetExtensionLevel("8");
    bool Done = false;
    try {
        Done = FSelDoc->Encrypt(PasswordBytes(Owner, Strength), PasswordBytes(User, Strength),
                                kDocStrength[Strength], BasicSet(Flags), ExtraSet(Flags));
    } catch (const EVelmoError& E) {
        filetools::PassOnMissingLibrary(E);
        Done = false;
    }
    if (!Done) {
        FLastErrorCode = kErrorEncryptFailed;
        return 0;
    }
    return 1;
}

int32_t TVelmoPDFImpl::EncryptionStatus() {
    switch (FSelDoc->GetEncrypted()) {
        case peDecrypted: return 0;
        case peEncrypted: return 1;
        case peUnknownEncryption: return 2;
    }
    return 0;
}

int32_t TVelmoPDFImpl::EncryptionStrength() { return FSelDoc->EncryptionStrength(); }

int32_t TVelmoPDFImpl::EncryptionAlgorithm() { return FSelDoc->EncryptionAlgorithm(); }

int32_t TVelmoPDFImpl::SecurityInfo(int32_t SecurityItem) {
    const int32_t Status = EncryptionStatus();
    if (Status == 2) return 9;
    if (Status == 0) {
        switch (SecurityItem) {
            case 0: return 0;
            case 1: case 2: case 11: case 12: return 2;
            case 3: return 4;
            case 4: case 5: case 6: case 7: case 8: case 9: return 6;
            case 13: return 0;
            default: return 11;
        }
    }
    TPDFDocument& Doc = *FSelDoc;
    const uint32_t P = Doc.PermissionsKey();
    const int32_t Bits = Doc.EncryptionStrength();
    const bool Variable = Bits > 40 && Bits < 128;
    // The extra permissions exist from the 128-bit handlers on; a 40-bit
    // handler has only the basic ones.
    const bool Extended = Bits > 40;
    auto Allowed = [&](uint32_t Bit) { return (P & Bit) != 0 ? 6 : 5; };
    switch (SecurityItem) {
        case 0: return 1;
        case 1: return Doc.HasUserPassword() ? 3 : 2;
        case 2: return Doc.HasOwnerPassword() ? 3 : 2;
        case 3:
            if ((P & 4) == 0) return 5;
            return Bits == 40 || (P & 0x800) != 0 ? 4 : 10;
        case 4: return Allowed(8);
        case 5: return Allowed(0x10);
        case 6: return Allowed(0x20);
        case 7: return Extended ? Allowed(0x100) : 5;
        case 8: return Extended ? Allowed(0x200) : 5;
        case 9: return Extended ? Allowed(0x400) : 5;
        case 10:
            if (Bits == 40) return 7;
            if (Bits == 128) return Doc.EncryptionAlgorithm() == 2 ? 12 : 8;
            if (Bits == 256) return Doc.EncryptionAcroX() ? 15 : 13;
            return Variable ? 14 : 11;
        case 11: return Doc.IsUserPassword() ? 3 : 2;
        case 12: return Doc.IsOwnerPassword() ? 3 : 2;
        case 13: return Variable ? Bits : 0;
        default: return 11;
    }
}

int32_t TVelmoPDFImpl::CheckPassword(const std::u16string& Password) {
    if (EncryptionStatus() != 1) return 0;
    int32_t R = 0;
    if (FSelDoc->CheckUserPassword(Password)) R |= 1;
    if (FSelDoc->CheckOwnerPassword(Password)) R |= 2;
    return R;
}

int32_t TVelmoPDFImpl::Decrypt() {
    const int32_t Page = SelectedPage();
    if (!FSelDoc->Decrypt()) return 0;
    if (Page > 0) SelectPage(Page);
    return 1;
}

int32_t TVelmoPDFImpl::RemoveUsageRights() { return FSelDoc->RemoveUsageRights() ? 1 : 0; }

int32_t TVelmoPDFImpl::EncryptWithFingerprint(const std::u16string& Fingerprint) {
    if (EncryptionStatus() != 0) {
        FLastErrorCode = kErrorAlreadyEncrypted;
        return 0;
    }
    return FSelDoc->EncryptWithFingerprint(WideToAnsi(Fingerprint)) ? 1 : 0;
}

std::u16string TVelmoPDFImpl::GetEncryptionFingerprint() {
    return AnsiToWide(FSelDoc->EncryptionFingerprint());
}

// ---------------------------------------------------------------------------
// Whole files

namespace security_ops {
namespace {

// Every object of the reader written onto the writer under its own number,
// enciphered or deciphered by Info. Objects read from object streams are
// already plain: they are deciphered no further, but enciphered like all
// others since they are written as top-level objects.
//
// Unlike a copy of every object number, what the reader's rewrite rule
// leaves out is not written: free and unlisted numbers and nulls (a free
// entry of the new table says as much), and the old cross-reference and
// object streams. Those describe offsets of the old file, and a
// cross-reference stream may hold the old /Encrypt with its password
// hashes. SkipNum (the old encryption dictionary, when decrypting) is left
// out too: nothing refers to it any more. Returns the highest number
// written (0 when none), or -1 when an object the file holds cannot be
// read.
int32_t WriteObjects(TSmartPDFReader& Reader, TSmartPDFInfo& Info, TSmartPDFWriter& Writer,
                     bool Encrypting, int32_t SkipNum,
                     const std::function<void(int32_t)>& Progress) {
    const int32_t Count = Reader.ObjectCount();
    auto Scratch = std::make_unique<TPDFStructure>();
    int32_t InScratch = 0;
    int32_t Highest = 0;
    for (int32_t I = Reader.NextNumber(0); I > 0 && I <= Count; I = Reader.NextNumber(I)) {
        Progress(static_cast<int32_t>(static_cast<int64_t>(I) * 100 / Count));
        if (I == SkipNum) continue;
        if (++InScratch > kScratchObjects) {
            Scratch = std::make_unique<TPDFStructure>();
            InScratch = 1;
        }
        const int32_t Gen = Reader.GetGenNum(I);
        TPDFObject* O = Reader.GetObject(I, Scratch.get());
        switch (Reader.RewriteOf(I, O)) {
            case rwLost: return -1;
            case rwLeaveOut: continue;
            case rwWrite: break;
        }
        if (Encrypting)
            Info.CryptObject(O, I, Gen);
        else if (!Reader.IsCompact(I))
            Info.DecryptObject(O, I, Gen);
        Writer.AddObject(I, Gen, O->Output());
        Highest = I;
    }
    Progress(100);
    return Highest;
}

}  // namespace
}  // namespace security_ops

int32_t TVelmoPDFImpl::EncryptFile(const std::u16string& InputFileName,
                               const std::u16string& OutputFileName, const std::u16string& Owner,
                               const std::u16string& User, int32_t Strength,
                               int32_t Permissions) {
    if (Strength < 0 || Strength > 4) {
        FLastErrorCode = kErrorFileEncryptStrength;
        return 0;
    }
    uint32_t Flags = 0;
    if (!PermissionFlags(Permissions, Flags)) {
        FLastErrorCode = kErrorFileEncryptPermissions;
        return 0;
    }
    filetools::TOpenedFile F;
    try {
        OpenCryptInput(F, InputFileName, u"");
        TSmartPDFReader& Reader = *F.Reader;
        TSmartPDFInfo& Info = *F.Info;
        if (Info.Encrypted() != spDecrypted) throw TFileCryptError{kErrorFileEncrypted};
        const int32_t Written = WriteOutputFile(OutputFileName, [&](TStream& Out) {
            Reader.FixTrailer();
            const int32_t N = Reader.ObjectCount();
            TPDFDictionary* EncryptDict =
                Info.Encrypt(PasswordBytes(Owner, Strength), PasswordBytes(User, Strength),
                             kFileStrength[Strength], BasicSet(Flags), ExtraSet(Flags), N + 1);
            if (EncryptDict == nullptr) {
                FLastErrorCode = kErrorWriteOutput;
                return false;
            }
            TSmartPDFWriter Writer(Out);
            Writer.New(Strength == 2 ? "1.6" : Strength >= 3 ? "1.7" : "1.4");
            FSubProgressScale = 1.0;
            FSubProgressOffset = 0;
            const int32_t Highest =
                WriteObjects(Reader, Info, Writer, true, 0, [this](int32_t P) { SubProgress(P); });
            if (Highest < 0) {
                FLastErrorCode = kErrorNotPDF;
                return false;
            }
            // The dictionary takes the first number after the last object
            // written, so that free numbers above it (or the old
            // cross-reference stream's) do not lengthen the table, that no
            // dangling reference of the file names.
            const int32_t EncryptNum = Reader.UnnamedNumberFrom(Highest + 1);
            TPDFDictionary* Trailer = Reader.TrailerDict();
            Trailer->Add("Encrypt", Trailer->Owner()->NewIndirectRef(EncryptNum, 0));
            Writer.AddObject(EncryptNum, 0, EncryptDict->Output());
            Writer.AddTrailer(Trailer, 0, true, 0);
            return true;
        });
        if (Written != 1) return 0;
    } catch (const TFileCryptError& E) {
        FLastErrorCode = E.Code;
        return 0;
    } catch (const EVelmoError& E) {
        filetools::PassOnMissingLibrary(E);
        FLastErrorCode = kErrorWriteOutput;
        return 0;
    }
    return 1;
}

int32_t TVelmoPDFImpl::DecryptFile(const std::u16string& InputFileName,
                               const std::u16string& OutputFileName,
                               const std::u16string& Password) {
    filetools::TOpenedFile F;
    try {
        OpenCryptInput(F, InputFileName, Password);
        TSmartPDFReader& Reader = *F.Reader;
        TSmartPDFInfo& Info = *F.Info;
        // A handler we cannot read can take no password either.
        if (Info.Encrypted() == spDecrypted) throw TFileCryptError{kErrorNotEncrypted};
        if (Info.Encrypted() != spEncrypted || !Info.CheckPassword(Password))
            throw TFileCryptError{kErrorPassword};
        Info.SetPassword(Password);
        const int32_t Written = WriteOutputFile(OutputFileName, [&](TStream& Out) {
            const int32_t EncryptNum = EncryptObjNum(Reader);
            Reader.FixTrailer();
            Reader.TrailerDict()->DeleteEntryByKeyName("Encrypt");
            TSmartPDFWriter Writer(Out);
            Writer.New("1.4");
            FSubProgressScale = 1.0;
            FSubProgressOffset = 0;
            if (WriteObjects(Reader, Info, Writer, false, EncryptNum,
                             [this](int32_t P) { SubProgress(P); }) < 0) {
                FLastErrorCode = kErrorNotPDF;
                return false;
            }
            Writer.AddTrailer(Reader.TrailerDict(), 0, true, 0);
            return true;
        });
        if (Written != 1) return 0;
    } catch (const TFileCryptError& E) {
        FLastErrorCode = E.Code;
        return 0;
    } catch (const EVelmoError& E) {
        filetools::PassOnMissingLibrary(E);
        FLastErrorCode = kErrorWriteOutput;
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Signing

struct TVelmoPDFImpl::TVPLSignProcess {
    // The caller's source stream, read when the process ends, seen as the
    // public class sees the caller's streams; freed after the process.
    std::unique_ptr<TStream> KeptSource;
    TVelmoPDFSignProcess Process;
};

struct TVelmoPDFImpl::TVPLSignState {
    std::unordered_map<const TVPLSignProcess*, std::unique_ptr<TVPLSignProcess>> Processes;
};

void TVelmoPDFImpl::TVPLSignStateFree::operator()(TVPLSignState* State) const { delete State; }

namespace security_ops {
namespace {

// Two names of one file: equal, or both naming the same existing file.
bool SameFile(const std::u16string& A, const std::u16string& B) {
    if (A == B) return true;
    if (!IsFileSystemName(A) || !IsFileSystemName(B)) return false;
    std::error_code E;
    const bool Same = std::filesystem::equivalent(std::filesystem::path(WideToUTF8(A)),
                                                  std::filesystem::path(WideToUTF8(B)), E);
    return !E && Same;
}

}  // namespace
}  // namespace security_ops

int32_t TVelmoPDFImpl::SignFile(const std::u16string& InputFileName,
                            const std::u16string& OpenPassword,
                            const std::u16string& SignatureFieldName,
                            const std::u16string& OutputFileName,
                            const std::u16string& PFXFileName, const std::u16string& PFXPassword,
                            const std::u16string& Reason, const std::u16string& Location,
                            const std::u16string& ContactInfo) {
    if (SignatureFieldName.empty()) return 12;
    // Writing the output would destroy the input it is made from.
    if (SameFile(InputFileName, OutputFileName)) return 10;
    // Signing cannot be done at all without libcrypto: told before the
    // input or the key is read (0, with 901).
    RequireCryptoLibrary();
    try {
        TVelmoPDFSigner Signer(FServices.get());
        if (OutputFileName.empty()) Signer.SetInPlace();
        switch (Signer.OpenPDF(InputFileName, OpenPassword)) {
            case srOkay: break;
            case srFileNotFound: return 2;
            case srCannotRead: return 3;
            case srWrongPassword: return 4;
            default: return 0;
        }
        switch (Signer.OpenPFX(PFXFileName, WideToAnsi(PFXPassword), false)) {
            case srOkay: break;
            case srFileNotFound: return 5;
            case srCannotRead: return 6;
            case srWrongPassword: return 7;
            case srBadFormat: return 8;
            case srNoPrivateKey: return 9;
            default: return 0;
        }
        Signer.SelectField(SignatureFieldName, 1);
        Signer.SetSignatureProperty(spReason, WideToAnsi(Reason));
        Signer.SetSignatureProperty(spLocation, WideToAnsi(Location));
        Signer.SetSignatureProperty(spContactInfo, WideToAnsi(ContactInfo));
        if (!Signer.AppendToFile(OutputFileName)) return 10;
        return Signer.ApplySignature() ? 1 : 11;
    } catch (...) {
        // Signing answers its own results for the failures it names, and 0
        // for any other, whatever it was.
        return 0;
    }
}

TVelmoPDFImpl::TVPLSignProcess* TVelmoPDFImpl::FindSignProcess(int32_t SignProcessID) {
    return static_cast<TVPLSignProcess*>(IDToObject(SignProcessID, TVPLIDKind::idSignProcess));
}

int32_t TVelmoPDFImpl::AddSignProcess(std::unique_ptr<TVPLSignProcess> Process) {
    if (!FSignState) FSignState.reset(new TVPLSignState);
    TVPLSignProcess* P = Process.get();
    const int32_t ID = ObjectToID(P, TVPLIDKind::idSignProcess);
    if (ID == 0) return 0;
    FSignState->Processes.emplace(P, std::move(Process));
    return ID;
}

int32_t TVelmoPDFImpl::NewSignProcessFromFile(const std::u16string& InputFile,
                                          const std::u16string& Password) {
    if (!FileExistsWide(InputFile)) return 0;
    auto P = std::make_unique<TVPLSignProcess>();
    P->Process.SourceDataType = dtFile;
    P->Process.SourceFileName = InputFile;
    P->Process.SourcePassword = Password;
    return AddSignProcess(std::move(P));
}

int32_t TVelmoPDFImpl::NewSignProcessFromStream(TStream& InputStream, const std::u16string& Password) {
    auto P = std::make_unique<TVPLSignProcess>();
    P->Process.SourceDataType = dtStream;
    P->KeptSource = KeepCallerStream(InputStream);
    P->Process.SourceStream = P->KeptSource ? P->KeptSource.get() : &InputStream;
    P->Process.SourcePassword = Password;
    return AddSignProcess(std::move(P));
}

int32_t TVelmoPDFImpl::NewSignProcessFromString(const std::string& Source,
                                            const std::u16string& Password) {
    auto P = std::make_unique<TVPLSignProcess>();
    P->Process.SourceDataType = dtString;
    P->Process.SourceString = Source;
    P->Process.SourcePassword = Password;
    return AddSignProcess(std::move(P));
}

int32_t TVelmoPDFImpl::SetSignProcessField(int32_t SignProcessID,
                                       const std::u16string& SignatureFieldName) {
    TVPLSignProcess* P = FindSignProcess(SignProcessID);
    if (P == nullptr) return 0;
    P->Process.SignatureFieldName = SignatureFieldName;
    return 1;
}

int32_t TVelmoPDFImpl::SetSignProcessInfo(int32_t SignProcessID, const std::u16string& Reason,
                                      const std::u16string& Location,
                                      const std::u16string& ContactInfo) {
    TVPLSignProcess* P = FindSignProcess(SignProcessID);
    if (P == nullptr) return 0;
    P->Process.Reason = Reason;
    P->Process.Location = Location;
    P->Process.ContactInfo = ContactInfo;
    return 1;
}

int32_t TVelmoPDFImpl::SetSignProcessPFXFromFile(int32_t SignProcessID,
                                             const std::u16string& PFXFileName,
                                             const std::u16string& PFXPassword) {
    TVPLSignProcess* P = FindSignProcess(SignProcessID);
    if (P == nullptr) return 0;
    P->Process.PFXDataType = dtFile;
    P->Process.PFXFileName = PFXFileName;
    P->Process.PFXPassword = PFXPassword;
    return 1;
}

int32_t TVelmoPDFImpl::SetSignProcessFieldImageFromFile(int32_t SignProcessID,
                                                    const std::u16string& ImageFileName,
                                                    int32_t Options) {
    TVPLSignProcess* P = FindSignProcess(SignProcessID);
    if (P == nullptr) return 0;
    P->Process.FieldImageFileName = ImageFileName;
    P->Process.FieldImageOptions = Options;
    return 1;
}

int32_t TVelmoPDFImpl::SetSignProcessFieldBounds(int32_t SignProcessID, double Left, double Top,
                                             double Width, double Height) {
    TVPLSignProcess* P = FindSignProcess(SignProcessID);
    if (P == nullptr) return 0;
    P->Process.SetFieldBounds = true;
    P->Process.FieldBoundsLeft = Left;
    P->Process.FieldBoundsTop = Top;
    P->Process.FieldBoundsWidth = Width;
    P->Process.FieldBoundsHeight = Height;
    return 1;
}

int32_t TVelmoPDFImpl::SetSignProcessFieldPage(int32_t SignProcessID, int32_t SignaturePage) {
    TVPLSignProcess* P = FindSignProcess(SignProcessID);
    if (P == nullptr) return 0;
    P->Process.FieldPage = SignaturePage;
    return 1;
}

int32_t TVelmoPDFImpl::SetSignProcessSubFilter(int32_t SignProcessID, int32_t SubFilter) {
    TVPLSignProcess* P = FindSignProcess(SignProcessID);
    if (P == nullptr) return 0;
    if (SubFilter == 1)
        P->Process.SubFilter = "adbe.pkcs7.sha1";
    else if (SubFilter == 2)
        P->Process.SubFilter = "adbe.pkcs7.detached";
    else
        return 0;
    return 1;
}

int32_t TVelmoPDFImpl::SetSignProcessCustomSubFilter(int32_t SignProcessID,
                                                 const std::u16string& SubFilterStr) {
    TVPLSignProcess* P = FindSignProcess(SignProcessID);
    if (P == nullptr) return 0;
    P->Process.SubFilter = WideToAnsi(SubFilterStr);
    return 1;
}

int32_t TVelmoPDFImpl::SetSignProcessKeyset(int32_t SignProcessID, int32_t KeysetID) {
    TVPLSignProcess* P = FindSignProcess(SignProcessID);
    if (P == nullptr || (KeysetID != 1 && KeysetID != 2)) return 0;
    P->Process.UseMachineKeyset = KeysetID == 2;
    return 1;
}

int32_t TVelmoPDFImpl::SetSignProcessPassthrough(int32_t SignProcessID, int32_t SignatureLength) {
    TVPLSignProcess* P = FindSignProcess(SignProcessID);
    if (P == nullptr) return 0;
    P->Process.Passthrough = true;
    P->Process.PassthroughSignatureLength = SignatureLength;
    return 1;
}

int32_t TVelmoPDFImpl::EndSignProcessToFile(int32_t SignProcessID, const std::u16string& OutputFile) {
    TVPLSignProcess* P = FindSignProcess(SignProcessID);
    if (P == nullptr) return 0;
    P->Process.TargetDataType = dtFile;
    P->Process.TargetFileName = OutputFile;
    P->Process.TargetStream = nullptr;
    try {
        P->Process.Sign();
    } catch (...) {
        // As SignFile: a failure the process does not name is result 0,
        // read back with the process's result.
        P->Process.SignResult = 0;
    }
    return 0;
}

int32_t TVelmoPDFImpl::EndSignProcessToStream(int32_t SignProcessID, TStream& OutputStream) {
    TVPLSignProcess* P = FindSignProcess(SignProcessID);
    if (P == nullptr) return 0;
    P->Process.TargetDataType = dtStream;
    P->Process.TargetStream = &OutputStream;
    try {
        P->Process.Sign();
    } catch (...) {
        // As SignFile: a failure the process does not name is result 0,
        // read back with the process's result.
        P->Process.SignResult = 0;
    }
    // The stream is the caller's: the process keeps no hold on it.
    P->Process.TargetStream = nullptr;
    return 0;
}

std::string TVelmoPDFImpl::EndSignProcessToString(int32_t SignProcessID) {
    TVPLSignProcess* P = FindSignProcess(SignProcessID);
    if (P == nullptr) return {};
    P->Process.TargetDataType = dtString;
    P->Process.TargetStream = nullptr;
    P->Process.TargetString.clear();
    try {
        P->Process.Sign();
    } catch (...) {
        // As SignFile: a failure the process does not name is result 0,
        // read back with the process's result.
        P->Process.SignResult = 0;
    }
    return P->Process.TargetString;
}

int32_t TVelmoPDFImpl::GetSignProcessResult(int32_t SignProcessID) {
    TVPLSignProcess* P = FindSignProcess(SignProcessID);
    return P ? P->Process.SignResult : 0;
}

int32_t TVelmoPDFImpl::GetSignProcessByteRange(int32_t SignProcessID, int32_t ArrayPosition) {
    TVPLSignProcess* P = FindSignProcess(SignProcessID);
    if (P == nullptr || !P->Process.Passthrough || ArrayPosition < 1 || ArrayPosition > 8)
        return 0;
    const uint64_t V = static_cast<uint64_t>(P->Process.ByteRange[(ArrayPosition - 1) % 4]);
    return static_cast<int32_t>(static_cast<uint32_t>(ArrayPosition <= 4 ? V : V >> 32));
}

int32_t TVelmoPDFImpl::ReleaseSignProcess(int32_t SignProcessID) {
    if (TVPLSignProcess* P = FindSignProcess(SignProcessID)) {
        ForgetObject(P);
        FSignState->Processes.erase(P);
    }
    return 1;
}

}  // namespace velmo
