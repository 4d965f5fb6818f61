// Rewrites a PDF file as a linearized file (fast web view), object by object
// through the direct-access reader and writer. The file starts with the
// linearization dictionary, the first-page cross-reference table with its
// trailer, the document-level objects, the hint stream and the objects of
// the first page; then come the other pages, the objects several of those
// pages share, every other object and the main cross-reference table.
// Objects are renumbered so that the first-page section holds the higher
// numbers. An encrypted file stays encrypted: each object is deciphered
// under its old number and enciphered again under its new one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velmo {

struct TPDFEngineServices;
class TStream;
class TPDFByteSource;
class TPDFObject;
class TPDFDictionary;
class TPDFStructure;
class TSmartPDFReader;
class TSmartPDFInfo;
class TSmartPDFDocument;
class TSmartPDFWriter;
class TLinearizerScratch;

enum TKPLLinearizeResult : uint8_t { plOkay, plCannotRead, plWrongPassword };

using TVPLIntegerArray = std::vector<int32_t>;

// One page of the output and what its hint table entry says of it.
struct TKPLPageInfo {
    int32_t PageNum = 0;  // 1-based
    // Source numbers of the page's own objects, the page dictionary first
    // (for the first page also the objects it shares with other pages).
    TVPLIntegerArray PageObjects;
    int64_t PageLength = 0;           // bytes of the page's objects
    int64_t ContentStreamOffset = 0;  // from the page dictionary's start
    int64_t ContentStreamLength = 0;
    // Indexes into the shared object table of the objects this page shares
    // (pages 2 on).
    std::vector<int32_t> SharedObjects;
};

class TKPLLinearizer {
public:
    // Services (not owned, nil: none) go to the document read.
    explicit TKPLLinearizer(const TPDFEngineServices* Services = nullptr);
    ~TKPLLinearizer();
    TKPLLinearizer(const TKPLLinearizer&) = delete;
    TKPLLinearizer& operator=(const TKPLLinearizer&) = delete;

    // Opens the source; the stream stays the caller's and must outlive the
    // linearizer. Nothing is written.
    TKPLLinearizeResult OpenPDF(TStream* InputStream, const std::u16string& Password);
    // No option changes the output.
    void SetOptions(int32_t Options) { FOptions = Options; }
    // Writes the linearized file at OutStream's start; false for a nil
    // stream, no open source, or a trailer that is no dictionary. Stream
    // errors raise to the caller. Call once per OpenPDF.
    bool SaveToStream(TStream* OutStream);

    // What the last save did, for the caller's checks.
    int32_t Passes() const { return FPasses; }
    int64_t HintStreamReserve() const { return FHintReserve; }
    int32_t LinDictObjNum() const { return FLinDictObjNum; }
    int32_t HintStreamObjNum() const { return FHintStreamObjNum; }
    const std::vector<TKPLPageInfo>& PageInfo() const { return FPageInfo; }
    // New number of a source object; 0 when it is not written.
    int32_t NewNumber(int32_t SourceNum) const;

    // The hint stream's reserve is never below this many bytes.
    static constexpr int64_t kMinHintReserve = 2048;

private:
    // What the walks found out about one listed object.
    struct TObjInfo {
        int32_t Num = 0;        // source number
        int32_t NewNum = 0;     // 0 until numbered
        uint32_t RefStart = 0;  // its references: FRefs[RefStart, RefEnd)
        uint32_t RefEnd = 0;
        uint16_t Flags = 0;  // what it is (dictionary, page, tree node, keys it has)
        uint8_t Users = 0;   // which kinds of user reach it
        uint8_t Class = 0;   // the section it goes to
        int32_t OtherPages = 0;   // pages after the first that reach it
        int32_t SharedIndex = -1;  // entry in the shared object table
        int32_t Page = -1;         // a page of the tree: its 0-based number
        uint32_t Stamp = 0;        // walk that last reached it
        int64_t Position = 0;      // in the output
        int64_t Length = 0;        // up to the next object
    };

    void FreeSource();
    void ClearAnalysis();
    // Lists the objects that parse and their references.
    void ListObjects();
    // Whether a dictionary met in the page tree (object Num, 0 when written
    // in place) is a node rather than a page.
    bool IsTreeNode(TPDFDictionary* D, int32_t Num);
    // Above: the nodes each inheritable value of the root comes from, -1 for none.
    void ReadPageTree(int32_t RootIndex, const std::array<int32_t, 4>& Above);
    // Walks from the listed starts, not entering page or page tree nodes;
    // Visit gets each object reached once per stamp.
    template <typename F>
    void Walk(const std::vector<int32_t>& Starts, F&& Visit);
    // The references of a page dictionary a walk from it follows: all but
    // /Parent and /Thumb, with the inheritable values it takes from above.
    std::vector<int32_t> PageStarts(int32_t Page) const;
    void Analyse();
    void NumberObjects();
    int32_t IndexOf(int32_t SourceNum) const;

    // One pass of the file from the linearization dictionary on; false
    // when the hint stream outgrew its reserve.
    bool WritePass(TPDFDictionary* Trailer);
    void CopyObject(int32_t Index);
    void CopyObjects(const std::vector<int32_t>& Indexes);
    // Page objects take the inheritable values of the tree; tree nodes
    // lose them.
    void PushDownInherited(int32_t Index, TPDFDictionary* Dict);
    void Renumber(TPDFObject* Obj) const;
    // After Renumber: the repeats of a page tree's /Kids name their copies,
    // and a copy names its node as parent.
    void RenumberCopies(int32_t Index, TPDFObject* Obj) const;
    // After those: a /Kids array (Obj, or Obj's /Kids) loses the kids that
    // name no written object.
    void DropUnwrittenKids(TPDFObject* Obj) const;
    void SetLengths();
    void FillPageInfo();
    std::string BuildHintData(bool Estimate, int64_t& SharedOffset, int64_t& OutlineOffset);
    std::string HintStreamObject(bool Estimate);
    void WriteMainXRef();
    void WriteLinDict();
    void WriteFirstXRef(TPDFDictionary* Trailer);
    // The first-page trailer: the source's trailer renumbered, with /Size
    // and /Prev.
    std::string TrailerText(TPDFDictionary* Trailer, int64_t Prev);
    void WriteSpaces(int64_t Count);
    // Position as the hint tables give it: the hint stream left out.
    int64_t HintOffset(int64_t Position) const;

    int32_t FOptions = 0;
    std::unique_ptr<TPDFByteSource> FSource;
    std::unique_ptr<TSmartPDFReader> FReader;
    std::unique_ptr<TSmartPDFInfo> FInfo;
    std::unique_ptr<TSmartPDFDocument> FDoc;
    const TPDFEngineServices* FServices = nullptr;
    std::string FOriginalVersion;
    // Source object number to new number.
    std::unordered_map<int32_t, int32_t> FObjNumMapping;
    TStream* FOutStream = nullptr;
    std::unique_ptr<TSmartPDFWriter> FWriter;
    std::unique_ptr<TPDFStructure> FScratch;
    std::unique_ptr<TLinearizerScratch> FScratchUse;
    std::string FLinDict;
    bool FStreamXRefs = false;
    bool FEncrypted = false;
    int32_t FFirstPageNum = 0;
    int32_t FLinDictObjNum = 0;
    int64_t FLinDictPosition = 0;
    int32_t FHintStreamObjNum = 0;
    // Indexes into FObjs of each section, in the order written.
    std::vector<int32_t> FDocumentObjects;  // the catalog first
    std::vector<TKPLPageInfo> FPageInfo;
    std::vector<std::vector<int32_t>> FPageIndexes;  // per page, the page first
    std::vector<int32_t> FPageContents;              // content objects after each page
    std::vector<std::vector<int32_t>> FPageShared;   // shared table entries per page
    std::vector<int32_t> FSharedObjects;             // shared by pages after the first
    std::vector<int32_t> FOtherObjects;
    // The outline objects, the outline dictionary first; written with the
    // first page when the file opens on its outlines. FOutlineReach: all
    // that the outlines reach.
    std::vector<int32_t> FOutlineObjects;
    std::vector<int32_t> FOutlineReach;
    bool FOutlinesFirst = false;
    int64_t FLastXRefPosition = 0;
    int64_t FTotalFileByteCount = 0;
    int64_t FHintStreamPosition = 0;
    int64_t FHintStreamSize = 0;
    int64_t FHintReserve = 0;
    int64_t FFirstPageStartPosition = 0;
    int64_t FFirstPageEndPosition = 0;
    int64_t FMainXRefPosition = 0;
    int64_t FMainXRefFirstEntryPosition = 0;
    int64_t FFirstXRefStart = 0;
    int64_t FFirstXRefSize = 0;
    int64_t FPageStart = 0;
    int64_t FSharedObjectsPosition = 0;
    int32_t FPasses = 0;
    bool FSaved = false;
    // An object the file holds could not be read: nothing is written.
    bool FLostObject = false;
    // The page tree lists its nodes again more often than the copies of
    // them could be written: nothing is written.
    bool FTreeTooLarge = false;

    // Every listed object (those the table lists by ascending source
    // number, then those only references lead to), and its references
    // (indexes into FObjs) with the key they stand under.
    std::vector<TObjInfo> FObjs;
    std::unordered_map<int32_t, int32_t> FIndex;  // source number -> FObjs index
    std::vector<int32_t> FRefs;
    std::vector<uint8_t> FRefKeys;
    // Page dictionaries in page order (indexes into FObjs), and for each the
    // page tree node whose value it takes, per inheritable key (-1: none).
    std::vector<int32_t> FPages;
    std::vector<std::array<int32_t, 4>> FInherited;
    // Pages the walk found below each node of the tree (by index).
    std::unordered_map<int32_t, int32_t> FNodePages;
    // The references inside a tree node's inheritable values, per key.
    std::unordered_map<int32_t, std::array<std::vector<int32_t>, 4>> FNodeInheritRefs;
    // The inheritable values of a tree node as text (deciphered), per key;
    // read once per node.
    std::unordered_map<int32_t, std::array<std::string, 4>> FInheritText;
    int32_t FCatalog = -1;
    // Outlines the catalog holds direct: an object made for the output
    // (index into FObjs), -1 when there is none.
    int32_t FOutlineDict = -1;
    int32_t FEncryptIndex = -1;
    uint32_t FStamp = 0;
    // A page listed again in the tree is written as a copy of its own (an
    // entry of FObjs after the listed objects, with the page's source
    // number): a page object stands once in a page tree. Per holder of a
    // /Kids array (the node or the array object), each repeat: the source
    // number, its occurrence in that array (0 the first) and the copy.
    struct TKidCopy {
        int32_t SourceNum = 0;
        int32_t Occurrence = 0;
        int32_t Copy = 0;
    };
    std::unordered_map<int32_t, std::vector<TKidCopy>> FKidCopies;
    // Copy index -> the tree node holding it, its /Parent.
    std::unordered_map<int32_t, int32_t> FCopyParent;
    // Pages written directly into a /Kids array become objects of their
    // own: per such page (an entry of FObjs after the listed objects), the
    // holder of the array and its place there; per holder, those places.
    std::unordered_map<int32_t, std::pair<int32_t, int32_t>> FDirectKids;
    std::unordered_map<int32_t, std::vector<std::pair<int32_t, int32_t>>> FDirectKidsOf;
    // The holders of the tree's /Kids arrays (the nodes, or the array
    // objects they name), by index.
    std::unordered_set<int32_t> FKidsHolders;
    // The root of the page tree the catalog is written with when it is not
    // the one the catalog names (index into FObjs), -1 otherwise.
    int32_t FPagesRoot = -1;
    // When the catalog's /Pages names a page instead of a node: a node made
    // to hold that page alone (index into FObjs, no source object) and the
    // page; -1 otherwise.
    int32_t FMadeRoot = -1;
    int32_t FMadePage = -1;
};

}  // namespace velmo
