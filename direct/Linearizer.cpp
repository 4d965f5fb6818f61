#include "direct/Linearizer.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "core/Flate.h"
#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/ObjectRefs.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "direct/SmartWriter.h"
#include "document/ByteSource.h"
#include "document/PageTreeNode.h"
#include "platform/files/FileStream.h"
#include "platform/files/Stream.h"

namespace velmo {

namespace {

// What an object is, as far as the walks care.
enum : uint16_t {
    fDict = 1,
    fStream = 2,
    fArray = 4,
    fTypePage = 8,    // a dictionary of /Type /Page
    fTypePages = 16,  // a dictionary of /Type /Pages
    fHasKids = 32,    // a dictionary with /Kids: a node of the page tree
    fTreePage = 64,   // a page of the page tree
    fTreeNode = 128,  // a node of the page tree
    fHasInherit = 256,  // the next four bits: has /MediaBox, /CropBox, /Resources, /Rotate
};

// The key a reference stands under at the top of its object.
enum : uint8_t { kOther, kParent, kThumb, kKids, kContents, kInherit = 8 };

constexpr std::string_view kInheritable[4] = {"MediaBox", "CropBox", "Resources", "Rotate"};

// Kinds of user of an object.
enum : uint8_t { uRoot = 1, uOutlines = 2, uOpenDoc = 4, uFirstPage = 8, uOthers = 16 };

// Where an object goes.
enum : uint8_t {
    cOther,
    cRoot,
    cOutline,
    cDocument,
    cFirstPrivate,
    cFirstShared,
    cPagePrivate,
    cShared,
};

// Catalog entries a viewer needs to open the document.
bool OpensDocument(std::string_view Key) {
    return Key == "ViewerPreferences" || Key == "PageMode" || Key == "Threads" ||
           Key == "OpenAction" || Key == "AcroForm";
}

// The references inside O in the order written, each with the top-level key
// it stands under. A stream's /Length is left out: copies get a direct one.
void CollectRefs(TPDFObject* O, std::vector<std::pair<int32_t, uint8_t>>& Out) {
    struct Item {
        TPDFObject* Obj;
        int Depth;
        uint8_t Key;
    };
    std::vector<Item> work;
    auto pushDict = [&](TPDFDictionary* D, bool Top, bool Stream, uint8_t Key, int Depth) {
        const auto& entries = D->GetEntries();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (!it->Value) continue;
            uint8_t k = Key;
            if (Top) {
                const std::string& name = it->Key ? it->Key->Name() : std::string();
                if (Stream && name == "Length") continue;
                k = kOther;
                if (name == "Parent") k = kParent;
                else if (name == "Thumb") k = kThumb;
                else if (name == "Kids") k = kKids;
                else if (name == "Contents") k = kContents;
                else
                    for (uint8_t i = 0; i < 4; ++i)
                        if (name == kInheritable[i]) k = static_cast<uint8_t>(kInherit + i);
            }
            work.push_back({it->Value, Depth + 1, k});
        }
    };
    if (auto* s = ObjAs<TPDFStream>(O)) {
        if (s->Dictionary()) pushDict(s->Dictionary(), true, true, kOther, 0);
    } else if (auto* d = ObjAs<TPDFDictionary>(O)) {
        pushDict(d, true, false, kOther, 0);
    } else {
        work.push_back({O, 0, kOther});
    }
    while (!work.empty()) {
        const Item it = work.back();
        work.pop_back();
        if (!it.Obj || it.Depth > kMaxObjectDepth) continue;
        if (auto* r = ObjAs<TPDFIndRef>(it.Obj)) {
            Out.emplace_back(r->ObjNum, it.Key);
        } else if (auto* d = ObjAs<TPDFDictionary>(it.Obj)) {
            pushDict(d, false, false, it.Key, it.Depth);
        } else if (auto* a = ObjAs<TPDFArray>(it.Obj)) {
            const auto items = a->LiveItems();
            for (auto i = items.rbegin(); i != items.rend(); ++i)
                if (*i) work.push_back({*i, it.Depth + 1, it.Key});
        }
    }
}

// Bits written high bit first, each table and each column of a table
// beginning on a byte boundary.
class TBitWriter {
public:
    void Put(uint64_t Value, int Bits) {
        for (int i = Bits - 1; i >= 0; --i) {
            FCur = static_cast<uint8_t>((FCur << 1) | ((Value >> i) & 1));
            if (++FUsed == 8) {
                FData += static_cast<char>(FCur);
                FCur = 0;
                FUsed = 0;
            }
        }
    }
    void Align() {
        if (FUsed > 0) Put(0, 8 - FUsed);
    }
    size_t Size() const { return FData.size(); }
    const std::string& Data() const { return FData; }

private:
    std::string FData;
    uint8_t FCur = 0;
    int FUsed = 0;
};

// Bits needed to write every value from 0 to Value.
int BitsFor(int64_t Value) {
    int n = 0;
    while (Value > 0) {
        ++n;
        Value >>= 1;
    }
    return n;
}

std::string Pad10(int64_t V) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%010lld", static_cast<long long>(V));
    return buf;
}

}  // namespace

// A scratch store reused for many objects: emptying it costs more than a
// small object's parse, so it is emptied once it holds a few hundred
// objects or some megabytes of stream data.
class TLinearizerScratch {
public:
    explicit TLinearizerScratch(TPDFStructure& S) : FStore(S) {}
    // Call before parsing the next object into the store.
    void Next() {
        if (++FUses < 256 && FBytes < (int64_t{8} << 20)) return;
        FStore.Clear();
        FUses = 0;
        FBytes = 0;
    }
    void Parsed(TPDFObject* O) {
        if (auto* s = ObjAs<TPDFStream>(O)) FBytes += static_cast<int64_t>(s->Stream().size());
    }

private:
    TPDFStructure& FStore;
    int FUses = 0;
    int64_t FBytes = 0;
};

TKPLLinearizer::TKPLLinearizer(const TPDFEngineServices* Services) : FServices(Services) {}

TKPLLinearizer::~TKPLLinearizer() { FreeSource(); }

void TKPLLinearizer::FreeSource() {
    FDoc.reset();
    FInfo.reset();
    FReader.reset();
    FSource.reset();
    FSaved = false;
}

void TKPLLinearizer::ClearAnalysis() {
    FObjs.clear();
    FIndex.clear();
    FRefs.clear();
    FRefKeys.clear();
    FPages.clear();
    FInherited.clear();
    FNodeInheritRefs.clear();
    FInheritText.clear();
    FObjNumMapping.clear();
    FDocumentObjects.clear();
    FPageInfo.clear();
    FPageIndexes.clear();
    FPageContents.clear();
    FPageShared.clear();
    FSharedObjects.clear();
    FOtherObjects.clear();
    FOutlineObjects.clear();
    FOutlineReach.clear();
    FOutlinesFirst = false;
    FCatalog = -1;
    FOutlineDict = -1;
    FEncryptIndex = -1;
    FStamp = 0;
    FPasses = 0;
    FKidCopies.clear();
    FCopyParent.clear();
    FDirectKids.clear();
    FNodePages.clear();
    FDirectKidsOf.clear();
    FKidsHolders.clear();
    FTreeTooLarge = false;
    FPagesRoot = -1;
    FMadeRoot = -1;
    FMadePage = -1;
}

TKPLLinearizeResult TKPLLinearizer::OpenPDF(TStream* InputStream, const std::u16string& Password) {
    FreeSource();
    ClearAnalysis();
    if (!InputStream) return plCannotRead;
    try {
        FSource = ByteSourceOf(*InputStream);
        FReader = std::make_unique<TSmartPDFReader>(*FSource);
        if (FReader->ErrorCode() != ecNone) {
            FreeSource();
            return plCannotRead;
        }
        FInfo = std::make_unique<TSmartPDFInfo>(*FReader, u"");
        switch (FInfo->Encrypted()) {
            case spUnknownEncryption:
                FreeSource();
                return plCannotRead;
            case spEncrypted:
                if (!FInfo->CheckPassword(Password)) {
                    FreeSource();
                    return plWrongPassword;
                }
                FInfo->SetPassword(Password);
                break;
            case spDecrypted:
                break;
        }
        FInfo->GetBasic();
        FDoc = std::make_unique<TSmartPDFDocument>(*FReader, FServices);
        FDoc->SetSmartInfo(FInfo.get());
        FOriginalVersion = FReader->Version();
    } catch (const EVelmoError&) {
        FreeSource();
        return plCannotRead;
    }
    return plOkay;
}

int32_t TKPLLinearizer::NewNumber(int32_t SourceNum) const {
    const auto it = FObjNumMapping.find(SourceNum);
    return it == FObjNumMapping.end() ? 0 : it->second;
}

int32_t TKPLLinearizer::IndexOf(int32_t SourceNum) const {
    const auto it = FIndex.find(SourceNum);
    return it == FIndex.end() ? -1 : it->second;
}

// ---- Classifying ----

void TKPLLinearizer::ListObjects() {
    TPDFStructure scratch;
    TLinearizerScratch use(scratch);
    std::vector<std::pair<int32_t, uint8_t>> refs;
    std::vector<int32_t> rawRefs;  // source numbers first, indexes later
    // Lists object Num when it is one to write, with its references.
    auto list = [&](int32_t num) {
        use.Next();
        TPDFObject* o = nullptr;
        try {
            o = FReader->GetObject(num, &scratch);
        } catch (const std::exception&) {
            o = nullptr;
        }
        use.Parsed(o);
        // Nulls, and the cross-reference and object streams of the source's
        // layout (not of its content), are left out.
        const TSmartRewrite rewrite = FReader->RewriteOf(num, o);
        if (rewrite == rwLost) FLostObject = true;
        if (rewrite != rwWrite) return;
        TObjInfo info;
        info.Num = num;
        TPDFDictionary* d = ObjAs<TPDFDictionary>(o);
        if (ObjAs<TPDFStream>(o)) {
            info.Flags |= fStream;
        } else if (d) {
            info.Flags |= fDict;
            const std::string type = d->DictType();
            if (type == "Page") info.Flags |= fTypePage;
            if (type == "Pages") info.Flags |= fTypePages;
            if (d->FindIndexByKeyName("Kids") >= 0 && IsTreeNode(d, num)) info.Flags |= fHasKids;
            for (int k = 0; k < 4; ++k) {
                TPDFObject* v = d->FindValueByKeyName(kInheritable[k], false);
                if (v && !ObjAs<TPDFNull>(v)) info.Flags |= static_cast<uint16_t>(fHasInherit << k);
            }
        } else if (ObjAs<TPDFArray>(o)) {
            info.Flags |= fArray;
        }
        refs.clear();
        CollectRefs(o, refs);
        info.RefStart = static_cast<uint32_t>(rawRefs.size());
        for (const auto& [n, key] : refs) {
            rawRefs.push_back(n);
            FRefKeys.push_back(key);
        }
        info.RefEnd = static_cast<uint32_t>(rawRefs.size());
        FIndex.emplace(num, static_cast<int32_t>(FObjs.size()));
        FObjs.push_back(info);
    };
    for (int32_t num = FReader->NextNumber(0); num > 0; num = FReader->NextNumber(num)) {
        // Free numbers hold nothing; a row of any other type (a damaged
        // row's type may be any byte, NUL included), or a number no section
        // lists, may still lead to an object, as it does for the reader and
        // for every other writer: the reader then finds it where the scan
        // of the file does.
        const TSmartPDFReader::TPDFXRefEntry* e = FReader->Entry(num);
        if (!e || e->T == 'f') continue;
        list(num);
    }
    // Objects no row lists that the document still names are written too.
    TUnlistedObjects unlisted(*FReader);
    if (TPDFDictionary* t = FReader->TrailerDict()) unlisted.NamedBy(t);
    for (size_t next = 0;;) {
        for (; next < rawRefs.size(); ++next) unlisted.Named(rawRefs[next]);
        const int32_t num = unlisted.Next();
        if (num == 0) break;
        list(num);
    }
    // References to objects that are not listed are dropped.
    FRefs.reserve(rawRefs.size());
    size_t w = 0;
    for (TObjInfo& info : FObjs) {
        const uint32_t start = static_cast<uint32_t>(w);
        for (uint32_t i = info.RefStart; i < info.RefEnd; ++i) {
            const int32_t idx = IndexOf(rawRefs[i]);
            if (idx < 0) continue;
            FRefs.push_back(idx);
            FRefKeys[w++] = FRefKeys[i];
        }
        info.RefStart = start;
        info.RefEnd = static_cast<uint32_t>(w);
    }
    FRefKeys.resize(w);
}

bool TKPLLinearizer::IsTreeNode(TPDFDictionary* D, int32_t Num) {
    TPDFStructure looked;
    return IsPageTreeNode(D, Num, [&](TPDFObject* V) -> TPDFObject* {
        auto* r = ObjAs<TPDFIndRef>(V);
        if (!r) return V;
        // A kid that cannot be read is no page or node to keep.
        try {
            return FReader->GetObject(r->ObjNum, &looked);
        } catch (const std::exception&) {
            return nullptr;
        }
    });
}

void TKPLLinearizer::ReadPageTree(int32_t RootIndex, const std::array<int32_t, 4>& Above) {
    if (RootIndex < 0 || !(FObjs[RootIndex].Flags & fHasKids)) return;
    struct Frame {
        int32_t Node;
        // Each kid and the object holding the /Kids array it stands in.
        std::vector<std::pair<int32_t, int32_t>> Kids;
        size_t Next = 0;
        std::array<int32_t, 4> Inh;
        size_t FirstPage = 0;
    };
    // The kids of a node: the items of its /Kids array, which may stand in
    // an object of its own. A page written into the array itself becomes an
    // entry of its own with the references it holds.
    TPDFStructure scratch;
    auto kidsOf = [&](int32_t Node) {
        std::vector<std::pair<int32_t, int32_t>> kids;
        if (Node == FMadeRoot) {
            kids.emplace_back(FMadePage, Node);
            return kids;
        }
        scratch.Clear();
        auto* node = FObjs[Node].Num > 0
                         ? ObjAs<TPDFDictionary>(FReader->GetObject(FObjs[Node].Num, &scratch))
                         : nullptr;
        TPDFObject* value = node ? node->FindValueByKeyName("Kids", false) : nullptr;
        int32_t holder = Node;
        if (auto* r = ObjAs<TPDFIndRef>(value)) {
            holder = IndexOf(r->ObjNum);
            value = holder >= 0 ? FReader->GetObject(r->ObjNum, &scratch) : nullptr;
        }
        auto* array = ObjAs<TPDFArray>(value);
        if (!array) return kids;
        FKidsHolders.insert(holder);
        std::vector<std::pair<int32_t, uint8_t>> refs;
        for (int32_t i = 0; i < array->Count(); ++i) {
            TPDFObject* item = array->GetItem(i);
            if (auto* r = ObjAs<TPDFIndRef>(item)) {
                if (const int32_t k = IndexOf(r->ObjNum); k >= 0) kids.emplace_back(k, holder);
                continue;
            }
            auto* d = ObjAs<TPDFDictionary>(item);
            // A node written in place, with or without kids, holds no page
            // the walk can reach (every reader of the tree counts it so).
            if (!d || IsTreeNode(d, 0)) continue;
            TObjInfo info;
            info.Flags = fDict;
            if (d->DictType() == "Page") info.Flags |= fTypePage;
            for (int k = 0; k < 4; ++k) {
                TPDFObject* v = d->FindValueByKeyName(kInheritable[k], false);
                if (v && !ObjAs<TPDFNull>(v)) info.Flags |= static_cast<uint16_t>(fHasInherit << k);
            }
            refs.clear();
            CollectRefs(d, refs);
            info.RefStart = static_cast<uint32_t>(FRefs.size());
            for (const auto& [num, key] : refs)
                if (const int32_t k = IndexOf(num); k >= 0) {
                    FRefs.push_back(k);
                    FRefKeys.push_back(key);
                }
            info.RefEnd = static_cast<uint32_t>(FRefs.size());
            const int32_t made = static_cast<int32_t>(FObjs.size());
            FObjs.push_back(info);
            FDirectKids.emplace(made, std::make_pair(holder, i));
            FDirectKidsOf[holder].emplace_back(i, made);
            FCopyParent.emplace(made, Node);
            kids.emplace_back(made, holder);
        }
        return kids;
    };
    // Occurrences of each kid per holder of a /Kids array, for the copies.
    std::unordered_map<int64_t, int32_t> seen;
    auto enter = [&](std::vector<Frame>& Stack, int32_t Node, const std::array<int32_t, 4>& Above) {
        // The kids first: pages written into the array add entries.
        Frame f{Node, kidsOf(Node), 0, Above, FPages.size()};
        TObjInfo& n = FObjs[Node];
        n.Flags |= fTreeNode;
        for (int k = 0; k < 4; ++k)
            if (n.Flags & (fHasInherit << k)) f.Inh[k] = Node;
        if (n.Flags & (fHasInherit * 15)) {
            auto& byKey = FNodeInheritRefs[Node];
            for (uint32_t i = n.RefStart; i < n.RefEnd; ++i)
                if (FRefKeys[i] >= kInherit) byKey[FRefKeys[i] - kInherit].push_back(FRefs[i]);
        }
        Stack.push_back(std::move(f));
    };
    std::vector<Frame> stack;
    // Source numbers of the nodes being walked, and how often each is.
    std::unordered_map<int32_t, int32_t> walking;
    // Copies of nodes stop at a bound tied to the file's objects: a tree
    // that lists a node twice at every level would double with each.
    const size_t copyLimit = 8 * FObjs.size() + 4096;
    enter(stack, RootIndex, Above);
    ++walking[FObjs[RootIndex].Num];
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.Next >= f.Kids.size()) {
            FNodePages[f.Node] = static_cast<int32_t>(FPages.size() - f.FirstPage);
            --walking[FObjs[f.Node].Num];
            stack.pop_back();
            continue;
        }
        const auto [listed, holder] = f.Kids[f.Next++];
        const int32_t occurrence =
            seen[int64_t{holder} << 32 | static_cast<uint32_t>(FObjs[listed].Num)]++;
        int32_t kid = listed;
        if (!(FObjs[kid].Flags & fDict)) continue;
        if (FObjs[kid].Flags & fHasKids) {
            if (FObjs[kid].Flags & fTreePage) continue;
            if (FObjs[kid].Flags & fTreeNode) {
                // A node met again below itself would loop: it holds no
                // page there. Listed again elsewhere, every reader meets
                // its pages again: a copy of it is written, whose kids
                // become copies in turn, so that the counts and the hint
                // tables describe every page a reader meets. A node whose
                // /Kids array stands in an object of its own keeps the one
                // array, and is not copied.
                if (walking[FObjs[kid].Num] > 0 || !FKidsHolders.count(kid)) continue;
                if (FObjs.size() > copyLimit) {
                    FTreeTooLarge = true;
                    continue;
                }
                TObjInfo copy;
                copy.Num = FObjs[kid].Num;
                copy.RefStart = FObjs[kid].RefStart;
                copy.RefEnd = FObjs[kid].RefEnd;
                copy.Flags = static_cast<uint16_t>(FObjs[kid].Flags & ~fTreeNode);
                kid = static_cast<int32_t>(FObjs.size());
                FObjs.push_back(copy);
                FKidCopies[holder].push_back({copy.Num, occurrence, kid});
                FCopyParent.emplace(kid, f.Node);
            }
            const std::array<int32_t, 4> above = f.Inh;
            enter(stack, kid, above);
            ++walking[FObjs[kid].Num];
            continue;
        }
        if (FObjs[kid].Flags & fTreeNode) continue;
        if ((FObjs[kid].Flags & fTypePages) && !(FObjs[kid].Flags & fTreePage)) {
            // A node without /Kids is an empty node, not a page: the
            // in-memory and direct readers count no page in it.
            FObjs[kid].Flags |= fTreeNode;
            FNodePages[kid] = 0;
            continue;
        }
        if (FObjs[kid].Flags & fTreePage) {
            // Listed again: a copy of the page, with its references.
            TObjInfo copy;
            copy.Num = FObjs[kid].Num;
            copy.RefStart = FObjs[kid].RefStart;
            copy.RefEnd = FObjs[kid].RefEnd;
            copy.Flags = FObjs[kid].Flags;
            kid = static_cast<int32_t>(FObjs.size());
            FObjs.push_back(copy);
            FKidCopies[holder].push_back({copy.Num, occurrence, kid});
            FCopyParent.emplace(kid, f.Node);
        }
        TObjInfo& k = FObjs[kid];
        k.Flags |= fTreePage;
        k.Page = static_cast<int32_t>(FPages.size());
        std::array<int32_t, 4> inh = f.Inh;
        for (int i = 0; i < 4; ++i)
            if (k.Flags & (fHasInherit << i)) inh[i] = -1;
        FPages.push_back(kid);
        FInherited.push_back(inh);
    }
}

template <typename F>
void TKPLLinearizer::Walk(const std::vector<int32_t>& Starts, F&& Visit) {
    const uint32_t stamp = FStamp;
    std::vector<int32_t> stack(Starts.rbegin(), Starts.rend());
    constexpr uint16_t stop = fTypePage | fTypePages | fTreePage | fTreeNode;
    while (!stack.empty()) {
        const int32_t i = stack.back();
        stack.pop_back();
        TObjInfo& o = FObjs[i];
        if (o.Stamp == stamp || (o.Flags & stop)) continue;
        o.Stamp = stamp;
        Visit(i);
        for (uint32_t r = o.RefEnd; r > o.RefStart; --r)
            if (FObjs[FRefs[r - 1]].Stamp != stamp) stack.push_back(FRefs[r - 1]);
    }
}

std::vector<int32_t> TKPLLinearizer::PageStarts(int32_t Page) const {
    std::vector<int32_t> starts;
    const TObjInfo& p = FObjs[FPages[Page]];
    for (uint32_t i = p.RefStart; i < p.RefEnd; ++i)
        if (FRefKeys[i] != kParent && FRefKeys[i] != kThumb) starts.push_back(FRefs[i]);
    const std::array<int32_t, 4>& inh = FInherited[Page];
    for (int k = 0; k < 4; ++k) {
        if (inh[k] < 0) continue;
        const auto it = FNodeInheritRefs.find(inh[k]);
        if (it != FNodeInheritRefs.end())
            starts.insert(starts.end(), it->second[k].begin(), it->second[k].end());
    }
    return starts;
}

void TKPLLinearizer::Analyse() {
    ClearAnalysis();
    ListObjects();
    TPDFStructure scratch;
    // The catalog and what it names.
    int32_t pagesRoot = -1;
    int32_t outlines = -1;
    bool useOutlines = false;
    TPDFDictionary* catalog = nullptr;
    if (TPDFIndRef* root = FInfo->RootRef()) {
        FCatalog = IndexOf(root->ObjNum);
        if (FCatalog >= 0) catalog = ObjAs<TPDFDictionary>(FReader->GetObject(root->ObjNum, &scratch));
        if (!catalog) FCatalog = -1;
    }
    if (catalog) {
        if (auto* r = ObjAs<TPDFIndRef>(catalog->FindValueByKeyName("Pages", false)))
            pagesRoot = IndexOf(r->ObjNum);
        TPDFObject* o = catalog->FindValueByKeyName("Outlines", false);
        if (auto* r = ObjAs<TPDFIndRef>(o)) {
            outlines = IndexOf(r->ObjNum);
        } else if (auto* d = ObjAs<TPDFDictionary>(o)) {
            // Outlines written into the catalog become an object of their
            // own, which the outline hint table can name.
            TObjInfo info;
            info.Flags = fDict;
            info.RefStart = static_cast<uint32_t>(FRefs.size());
            ForEachRef(d, [this](TPDFIndRef* r) {
                if (const int32_t i = IndexOf(r->ObjNum); i >= 0) {
                    FRefs.push_back(i);
                    FRefKeys.push_back(kOther);
                }
            });
            info.RefEnd = static_cast<uint32_t>(FRefs.size());
            outlines = FOutlineDict = static_cast<int32_t>(FObjs.size());
            FObjs.push_back(info);
        }
        auto* mode = ObjAs<TPDFName>(catalog->FindValueByKeyName("PageMode", true));
        useOutlines = mode && mode->Name() == "UseOutlines";
    }
    if (catalog && (pagesRoot < 0 || !(FObjs[pagesRoot].Flags & fDict))) {
        // The catalog's /Pages was lost to damage: a page tree of the file
        // becomes the catalog's, as both readers mend it, and the catalog is
        // written naming it.
        if (const int32_t node = FReader->FindPagesNode(); node > 0 && IndexOf(node) >= 0)
            pagesRoot = FPagesRoot = IndexOf(node);
    }
    std::array<int32_t, 4> above{-1, -1, -1, -1};
    if (pagesRoot >= 0 && (FObjs[pagesRoot].Flags & fDict) &&
        !(FObjs[pagesRoot].Flags & (fHasKids | fTypePages))) {
        // The catalog names a page, not the root of its tree: that page
        // alone is the document, as the in-memory and direct readers read
        // it, written under a node made for it. What the page inherited
        // from the nodes above it is pushed down into it, as for any page.
        std::unordered_set<int32_t> climbed{pagesRoot};
        for (int32_t at = pagesRoot;;) {
            int32_t parent = -1;
            for (uint32_t r = FObjs[at].RefStart; r < FObjs[at].RefEnd && parent < 0; ++r)
                if (FRefKeys[r] == kParent) parent = FRefs[r];
            if (parent < 0 || !climbed.insert(parent).second) break;
            for (int k = 0; k < 4; ++k)
                if (above[k] < 0 && (FObjs[parent].Flags & (fHasInherit << k))) above[k] = parent;
            at = parent;
        }
        TObjInfo node;
        node.Flags = fDict | fTypePages | fHasKids;
        node.RefStart = static_cast<uint32_t>(FRefs.size());
        FRefs.push_back(pagesRoot);
        FRefKeys.push_back(kKids);
        node.RefEnd = static_cast<uint32_t>(FRefs.size());
        FMadePage = pagesRoot;
        pagesRoot = FPagesRoot = FMadeRoot = static_cast<int32_t>(FObjs.size());
        FObjs.push_back(node);
        FCopyParent.emplace(FMadePage, FMadeRoot);
    }
    ReadPageTree(pagesRoot, above);

    auto refsIn = [this](TPDFObject* Value) {
        std::vector<int32_t> out;
        ForEachRef(Value, [&](TPDFIndRef* r) {
            if (const int32_t i = IndexOf(r->ObjNum); i >= 0) out.push_back(i);
        });
        return out;
    };
    auto mark = [this](uint8_t User) { return [this, User](int32_t i) { FObjs[i].Users |= User; }; };

    // Document-level users: the catalog's entries, the page tree's own
    // entries and the trailer's, each a walk of its own.
    if (FCatalog >= 0) {
        FObjs[FCatalog].Users |= uRoot;
        for (const TPDFEntry& e : catalog->GetEntries()) {
            const std::string key = e.Key ? e.Key->Name() : std::string();
            if (key == "Pages") continue;
            ++FStamp;
            if (key == "Outlines") {
                const std::vector<int32_t> starts =
                    FOutlineDict >= 0 ? std::vector<int32_t>{FOutlineDict} : refsIn(e.Value);
                Walk(starts, [this](int32_t i) {
                    FObjs[i].Users |= uOutlines;
                    FOutlineReach.push_back(i);
                });
            } else {
                Walk(refsIn(e.Value), mark(OpensDocument(key) ? uOpenDoc : uOthers));
            }
        }
    }
    ++FStamp;
    for (size_t i = 0; i < FObjs.size(); ++i) {
        const TObjInfo& n = FObjs[i];
        if (!(n.Flags & fTreeNode)) continue;
        std::vector<int32_t> starts;
        for (uint32_t r = n.RefStart; r < n.RefEnd; ++r)
            if (FRefKeys[r] == kOther || FRefKeys[r] == kThumb || FRefKeys[r] == kContents)
                starts.push_back(FRefs[r]);
        Walk(starts, mark(uOthers));
    }
    if (TPDFDictionary* t = FReader->TrailerDict()) {
        for (const TPDFEntry& e : t->GetEntries()) {
            const std::string key = e.Key ? e.Key->Name() : std::string();
            if (key == "Root") continue;
            ++FStamp;
            const std::vector<int32_t> starts = refsIn(e.Value);
            if (key == "Encrypt" && !starts.empty()) FEncryptIndex = starts.front();
            Walk(starts, mark(key == "Encrypt" ? uOpenDoc : uOthers));
        }
    }

    // Each page: what its dictionary reaches; its thumbnail counts as a
    // document-level user.
    const int32_t n = static_cast<int32_t>(FPages.size());
    std::vector<int32_t> firstReach;
    for (int32_t p = 0; p < n; ++p) {
        ++FStamp;
        TObjInfo& page = FObjs[FPages[p]];
        page.Stamp = FStamp;
        if (p == 0) {
            page.Users |= uFirstPage;
            Walk(PageStarts(p), [&](int32_t i) {
                FObjs[i].Users |= uFirstPage;
                firstReach.push_back(i);
            });
        } else {
            ++page.OtherPages;
            Walk(PageStarts(p), [this](int32_t i) { ++FObjs[i].OtherPages; });
        }
        std::vector<int32_t> thumbs;
        for (uint32_t r = page.RefStart; r < page.RefEnd; ++r)
            if (FRefKeys[r] == kThumb) thumbs.push_back(FRefs[r]);
        Walk(thumbs, mark(uOthers));
    }

    for (TObjInfo& o : FObjs) {
        const uint8_t u = o.Users;
        if (u & uRoot) o.Class = cRoot;
        else if (u & uOutlines) o.Class = cOutline;
        else if (u & uOpenDoc) o.Class = cDocument;
        else if ((u & uFirstPage) && !(u & uOthers) && o.OtherPages == 0) o.Class = cFirstPrivate;
        else if (u & uFirstPage) o.Class = cFirstShared;
        else if (o.OtherPages == 1 && !(u & uOthers)) o.Class = cPagePrivate;
        else if (o.OtherPages > 1) o.Class = cShared;
        else o.Class = cOther;
    }

    // The outlines go together, their dictionary first.
    if (outlines >= 0 && FObjs[outlines].Class == cOutline) {
        FOutlineObjects.push_back(outlines);
        for (int32_t i = 0; i < static_cast<int32_t>(FObjs.size()); ++i)
            if (FObjs[i].Class == cOutline && i != outlines) FOutlineObjects.push_back(i);
        FOutlinesFirst = useOutlines && n > 0;
    }

    // Sections. A page's content streams follow its dictionary.
    auto contentsOf = [this](int32_t Page, uint8_t Class) {
        std::vector<int32_t> out;
        const TObjInfo& p = FObjs[Page];
        for (uint32_t r = p.RefStart; r < p.RefEnd; ++r) {
            if (FRefKeys[r] != kContents) continue;
            const TObjInfo& c = FObjs[FRefs[r]];
            if (c.Flags & fStream) {
                if (c.Class == Class) out.push_back(FRefs[r]);
            } else if (c.Flags & fArray) {
                for (uint32_t j = c.RefStart; j < c.RefEnd; ++j)
                    if ((FObjs[FRefs[j]].Flags & fStream) && FObjs[FRefs[j]].Class == Class)
                        out.push_back(FRefs[j]);
            }
        }
        return out;  // a stream named twice is placed once
    };
    if (FCatalog >= 0) FDocumentObjects.push_back(FCatalog);
    for (int32_t i = 0; i < static_cast<int32_t>(FObjs.size()); ++i)
        if (FObjs[i].Class == cDocument) FDocumentObjects.push_back(i);

    FPageIndexes.assign(static_cast<size_t>(n), {});
    FPageContents.assign(static_cast<size_t>(n), 0);
    FPageShared.assign(static_cast<size_t>(n), {});
    int32_t shared = 0;
    auto place = [&](std::vector<int32_t>& Section, int32_t i, bool Shared) {
        if (FObjs[i].NewNum != 0) return;
        FObjs[i].NewNum = -1;  // placed
        Section.push_back(i);
        if (Shared) FObjs[i].SharedIndex = shared++;
    };
    if (n > 0) {
        std::vector<int32_t>& first = FPageIndexes[0];
        place(first, FPages[0], true);
        for (int32_t i : contentsOf(FPages[0], cFirstPrivate)) place(first, i, true);
        FPageContents[0] = static_cast<int32_t>(first.size()) - 1;
        for (int32_t i : firstReach)
            if (FObjs[i].Class == cFirstPrivate) place(first, i, true);
        for (int32_t i : firstReach)
            if (FObjs[i].Class == cFirstShared) place(first, i, true);
        if (FOutlinesFirst)
            for (int32_t i : FOutlineObjects) place(first, i, true);
    }
    for (int32_t i = 0; i < static_cast<int32_t>(FObjs.size()); ++i)
        if (FObjs[i].Class == cShared) place(FSharedObjects, i, true);
    // The pages after the first, walked again now that the shared table is
    // known: their own objects and the shared entries they use.
    for (int32_t p = 1; p < n; ++p) {
        std::vector<int32_t>& own = FPageIndexes[static_cast<size_t>(p)];
        place(own, FPages[p], false);
        for (int32_t i : contentsOf(FPages[p], cPagePrivate)) place(own, i, false);
        FPageContents[static_cast<size_t>(p)] = static_cast<int32_t>(own.size()) - 1;
        ++FStamp;
        FObjs[FPages[p]].Stamp = FStamp;
        std::vector<int32_t>& ids = FPageShared[static_cast<size_t>(p)];
        Walk(PageStarts(p), [&](int32_t i) {
            const TObjInfo& o = FObjs[i];
            if (o.Class == cPagePrivate) place(own, i, false);
            if (o.SharedIndex >= 0) ids.push_back(o.SharedIndex);
        });
    }
    if (!FOutlinesFirst)
        for (int32_t i : FOutlineObjects) place(FOtherObjects, i, false);
    // The page tree, then everything else.
    for (int32_t i = 0; i < static_cast<int32_t>(FObjs.size()); ++i)
        if (FObjs[i].Flags & fTreeNode) place(FOtherObjects, i, false);
    for (int32_t i = 0; i < static_cast<int32_t>(FObjs.size()); ++i)
        if (FObjs[i].NewNum == 0 && FObjs[i].Class != cRoot && FObjs[i].Class != cDocument)
            place(FOtherObjects, i, false);

    FPageInfo.assign(static_cast<size_t>(n), {});
    for (int32_t p = 0; p < n; ++p) {
        TKPLPageInfo& info = FPageInfo[static_cast<size_t>(p)];
        info.PageNum = p + 1;
        for (int32_t i : FPageIndexes[static_cast<size_t>(p)]) info.PageObjects.push_back(FObjs[i].Num);
    }
    NumberObjects();
}

void TKPLLinearizer::NumberObjects() {
    int32_t next = 1;
    auto number = [&](const std::vector<int32_t>& Section) {
        for (int32_t i : Section) FObjs[i].NewNum = next++;
    };
    // The main table's objects in the order written, then the first-page
    // section: the linearization dictionary, the document objects, the
    // first page and the hint stream.
    for (size_t p = 1; p < FPageIndexes.size(); ++p) number(FPageIndexes[p]);
    number(FSharedObjects);
    number(FOtherObjects);
    FLinDictObjNum = next++;
    number(FDocumentObjects);
    if (!FPageIndexes.empty()) number(FPageIndexes[0]);
    FHintStreamObjNum = next;
    FObjNumMapping.reserve(FObjs.size());
    for (const TObjInfo& o : FObjs)
        if (o.NewNum > 0 && o.Num > 0) FObjNumMapping.emplace(o.Num, o.NewNum);
}

// ---- Copying ----

void TKPLLinearizer::Renumber(TPDFObject* Obj) const {
    ForEachRef(Obj, [this](TPDFIndRef* r) {
        const auto it = FObjNumMapping.find(r->ObjNum);
        r->ObjNum = it == FObjNumMapping.end() ? 0 : it->second;
        r->GenNum = 0;
    });
}

void TKPLLinearizer::PushDownInherited(int32_t Index, TPDFDictionary* Dict) {
    const TObjInfo& o = FObjs[Index];
    if (o.Flags & fTreeNode) {
        for (std::string_view key : kInheritable) Dict->DeleteEntryByKeyName(key);
        if (Dict->DictType() != "Pages") Dict->Add("Type", FScratch->NewName("Pages"));
        // The count states the pages written below the node, whatever the
        // source claimed: a reader that trusts the root's count must meet
        // the pages the hint tables and /N describe.
        if (const auto n = FNodePages.find(Index); n != FNodePages.end())
            Dict->Add("Count", FScratch->NewNumeric(n->second));
        return;
    }
    if (!(o.Flags & fTreePage)) return;
    if (Dict->DictType() != "Page") Dict->Add("Type", FScratch->NewName("Page"));
    if (o.Page < 0) return;
    const std::array<int32_t, 4>& inh = FInherited[static_cast<size_t>(o.Page)];
    for (int k = 0; k < 4; ++k) {
        if (inh[k] < 0) continue;
        auto cached = FInheritText.find(inh[k]);
        if (cached == FInheritText.end()) {
            // The node is read once, its values kept deciphered as text.
            std::array<std::string, 4> texts;
            TPDFStructure s;
            const int32_t num = FObjs[inh[k]].Num;
            if (auto* node = ObjAs<TPDFDictionary>(FReader->GetObject(num, &s))) {
                if (FEncrypted && !FReader->IsCompact(num))
                    FInfo->DecryptObject(node, num, FReader->GetGenNum(num));
                for (int j = 0; j < 4; ++j)
                    if (TPDFObject* v = node->FindValueByKeyName(kInheritable[j], false))
                        texts[j] = v->Output();
            }
            cached = FInheritText.emplace(inh[k], std::move(texts)).first;
        }
        if (cached->second[k].empty()) continue;
        if (TPDFObject* v = FScratch->Decode(cached->second[k])) Dict->Add(kInheritable[k], v);
    }
}

void TKPLLinearizer::CopyObject(int32_t Index) {
    TObjInfo& o = FObjs[Index];
    FScratchUse->Next();
    // Outlines the catalog holds are read from there, and a page written
    // into a /Kids array from the array's holder.
    const bool fromCatalog = Index == FOutlineDict && FCatalog >= 0;
    const auto direct = FDirectKids.find(Index);
    const bool fromKids = direct != FDirectKids.end();
    const int32_t num = fromCatalog ? FObjs[FCatalog].Num
                        : fromKids  ? FObjs[direct->second.first].Num
                                    : o.Num;
    TPDFObject* obj = nullptr;
    if (Index == FMadeRoot) {
        // Its /Count is set below with every node's.
        TPDFDictionary* node = FScratch->NewDictionary();
        node->Add("Type", FScratch->NewName("Pages"));
        node->Add("Kids", FScratch->NewArray({FScratch->NewIndirectRef(FObjs[FMadePage].Num, 0)}));
        obj = node;
    } else {
        try {
            obj = FReader->GetObject(num, FScratch.get());
        } catch (const std::exception&) {
            obj = nullptr;
        }
    }
    FScratchUse->Parsed(obj);
    if (fromCatalog) {
        auto* catalog = ObjAs<TPDFDictionary>(obj);
        obj = catalog ? ObjAs<TPDFDictionary>(catalog->FindValueByKeyName("Outlines", false)) : nullptr;
    }
    if (fromKids) {
        TPDFObject* kids = obj;
        if (auto* d = ObjAs<TPDFDictionary>(obj)) kids = d->FindValueByKeyName("Kids", false);
        auto* a = ObjAs<TPDFArray>(kids);
        obj = a ? ObjAs<TPDFDictionary>(a->GetItem(direct->second.second)) : nullptr;
    }
    if (!obj) obj = FScratch->NewNull();
    const bool crypt = FEncrypted && Index != FEncryptIndex && Index != FMadeRoot;
    if (crypt && !FReader->IsCompact(num)) FInfo->DecryptObject(obj, num, FReader->GetGenNum(num));
    if (auto* d = ObjAs<TPDFDictionary>(obj); d && (o.Flags & (fTreePage | fTreeNode)))
        PushDownInherited(Index, d);
    Renumber(obj);
    RenumberCopies(Index, obj);
    if (FKidsHolders.count(Index)) DropUnwrittenKids(obj);
    if (auto* d = ObjAs<TPDFDictionary>(obj); d && Index == FCatalog && FPagesRoot >= 0)
        d->Add("Pages", FScratch->NewIndirectRef(FObjs[FPagesRoot].NewNum, 0));
    if (auto* d = ObjAs<TPDFDictionary>(obj); d && Index == FCatalog && FOutlineDict >= 0)
        d->Add("Outlines", FScratch->NewIndirectRef(FObjs[FOutlineDict].NewNum, 0));
    if (crypt) FInfo->CryptObject(obj, o.NewNum, 0);
    if (auto* s = ObjAs<TPDFStream>(obj)) {
        if (!s->Dictionary()) s->SetDict(FScratch->NewDictionary());
        s->Dictionary()->Add("Length", FScratch->NewNumeric(static_cast<double>(s->Stream().size())));
    }
    o.Position = FOutStream->Position();
    FWriter->AddObject(o.NewNum, 0, obj->Output());
}

void TKPLLinearizer::RenumberCopies(int32_t Index, TPDFObject* Obj) const {
    // A copied page names the node that lists it as its parent.
    if (const auto parent = FCopyParent.find(Index); parent != FCopyParent.end())
        if (auto* d = ObjAs<TPDFDictionary>(Obj))
            d->Add("Parent", FScratch->NewIndirectRef(FObjs[parent->second].NewNum, 0));
    // The repeats of a /Kids array name their copies, and the pages
    // written into it the objects they became.
    const auto it = FKidCopies.find(Index);
    const auto direct = FDirectKidsOf.find(Index);
    if (it == FKidCopies.end() && direct == FDirectKidsOf.end()) return;
    TPDFArray* kids = ObjAs<TPDFArray>(Obj);
    if (auto* d = ObjAs<TPDFDictionary>(Obj))
        kids = ObjAs<TPDFArray>(d->FindValueByKeyName("Kids", false));
    if (!kids) return;
    if (direct != FDirectKidsOf.end())
        for (const auto& [at, made] : direct->second)
            if (at < kids->Count() && FObjs[made].NewNum > 0)
                kids->ReplaceNoKill(at, FScratch->NewIndirectRef(FObjs[made].NewNum, 0));
    if (it == FKidCopies.end()) return;
    std::unordered_map<int32_t, int32_t> seen;  // new number -> occurrences so far
    for (TPDFObject* item : kids->LiveItems()) {
        auto* r = ObjAs<TPDFIndRef>(item);
        if (!r || r->ObjNum == 0) continue;
        const int32_t occurrence = seen[r->ObjNum]++;
        for (const TKidCopy& c : it->second) {
            if (c.Occurrence != occurrence || NewNumber(c.SourceNum) != r->ObjNum) continue;
            r->ObjNum = FObjs[c.Copy].NewNum;
            break;
        }
    }
}

void TKPLLinearizer::DropUnwrittenKids(TPDFObject* Obj) const {
    // A kid that names nothing written (no object, or one that is no page
    // or node to any reader) held no page: a /Kids array never names object
    // 0, which a reader of the copy could take for a lost page.
    TPDFArray* kids = ObjAs<TPDFArray>(Obj);
    if (auto* d = ObjAs<TPDFDictionary>(Obj)) kids = ObjAs<TPDFArray>(d->FindValueByKeyName("Kids", false));
    if (!kids) return;
    for (int32_t i = kids->Count() - 1; i >= 0; --i)
        if (auto* r = ObjAs<TPDFIndRef>(kids->GetItem(i)); r && r->ObjNum == 0) kids->Delete(i);
}

void TKPLLinearizer::CopyObjects(const std::vector<int32_t>& Indexes) {
    for (int32_t i : Indexes) CopyObject(i);
}

void TKPLLinearizer::WriteSpaces(int64_t Count) {
    if (Count <= 0) return;
    constexpr int64_t kChunk = 1 << 16;
    const std::string chunk(static_cast<size_t>(std::min(Count, kChunk)), ' ');
    while (Count > 1) {
        const int64_t n = std::min<int64_t>(Count - 1, kChunk);
        FOutStream->WriteBuffer(chunk.data(), n);
        Count -= n;
    }
    FOutStream->WriteBuffer("\n", 1);
}

// ---- Hint tables ----

int64_t TKPLLinearizer::HintOffset(int64_t Position) const {
    return Position >= FHintStreamPosition + FHintReserve ? Position - FHintReserve : Position;
}

void TKPLLinearizer::SetLengths() {
    // Objects follow one another without gaps: each reaches to the next
    // one, the last document object to the hint stream and the last object
    // of all to the main table.
    auto run = [this](const std::vector<const std::vector<int32_t>*>& Sections, int64_t End) {
        int32_t prev = -1;
        for (const auto* s : Sections)
            for (int32_t i : *s) {
                if (prev >= 0) FObjs[prev].Length = FObjs[i].Position - FObjs[prev].Position;
                prev = i;
            }
        if (prev >= 0) FObjs[prev].Length = End - FObjs[prev].Position;
    };
    run({&FDocumentObjects}, FHintStreamPosition);
    std::vector<const std::vector<int32_t>*> rest;
    for (const auto& p : FPageIndexes) rest.push_back(&p);
    rest.push_back(&FSharedObjects);
    rest.push_back(&FOtherObjects);
    run(rest, FMainXRefPosition);
}

void TKPLLinearizer::FillPageInfo() {
    for (size_t p = 0; p < FPageInfo.size(); ++p) {
        TKPLPageInfo& info = FPageInfo[p];
        const std::vector<int32_t>& own = FPageIndexes[p];
        info.PageLength = 0;
        for (int32_t i : own) info.PageLength += FObjs[i].Length;
        const int32_t contents = FPageContents[p];
        info.ContentStreamOffset = contents > 0 ? FObjs[own[0]].Length : 0;
        info.ContentStreamLength = 0;
        for (int32_t c = 1; c <= contents; ++c) info.ContentStreamLength += FObjs[own[c]].Length;
        info.SharedObjects = FPageShared[p];
    }
}

std::string TKPLLinearizer::BuildHintData(bool Estimate, int64_t& SharedOffset,
                                          int64_t& OutlineOffset) {
    TBitWriter w;
    // The estimate fills every field with bits that do not compress, so
    // the real tables never come out longer. They come from a fixed
    // sequence rather than a random source: the same input then always
    // gives the same bytes.
    uint64_t noise = 0x9E3779B97F4A7C15u;
    auto value = [Estimate, &noise](int64_t V) -> uint64_t {
        if (!Estimate) return static_cast<uint64_t>(V);
        noise += 0x9E3779B97F4A7C15u;
        uint64_t z = noise;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return (z ^ (z >> 31)) & 0xFFFFFFFEu;
    };
    const size_t n = FPageInfo.size();

    // Page offset hint table.
    int64_t minObjs = 0, maxObjs = 0, minLen = 0, maxLen = 0, minOff = 0, maxOff = 0;
    int64_t minCLen = 0, maxCLen = 0, maxShared = 0;
    for (size_t p = 0; p < n; ++p) {
        const TKPLPageInfo& i = FPageInfo[p];
        const int64_t objs = static_cast<int64_t>(FPageIndexes[p].size());
        const int64_t sh = static_cast<int64_t>(i.SharedObjects.size());
        if (p == 0) {
            minObjs = maxObjs = objs;
            minLen = maxLen = i.PageLength;
            minOff = maxOff = i.ContentStreamOffset;
            minCLen = maxCLen = i.ContentStreamLength;
        }
        minObjs = std::min(minObjs, objs);
        maxObjs = std::max(maxObjs, objs);
        minLen = std::min(minLen, i.PageLength);
        maxLen = std::max(maxLen, i.PageLength);
        minOff = std::min(minOff, i.ContentStreamOffset);
        maxOff = std::max(maxOff, i.ContentStreamOffset);
        minCLen = std::min(minCLen, i.ContentStreamLength);
        maxCLen = std::max(maxCLen, i.ContentStreamLength);
        maxShared = std::max(maxShared, sh);
    }
    const int64_t sharedTotal =
        static_cast<int64_t>((FPageIndexes.empty() ? 0 : FPageIndexes[0].size()) + FSharedObjects.size());
    const int bObjs = Estimate ? 32 : BitsFor(maxObjs - minObjs);
    const int bLen = Estimate ? 32 : BitsFor(maxLen - minLen);
    const int bOff = Estimate ? 32 : BitsFor(maxOff - minOff);
    const int bCLen = Estimate ? 32 : BitsFor(maxCLen - minCLen);
    const int bShared = Estimate ? 32 : BitsFor(maxShared);
    const int bId = Estimate ? 32 : BitsFor(sharedTotal);
    const int64_t firstPage = n > 0 ? HintOffset(FObjs[FPageIndexes[0][0]].Position) : 0;
    w.Put(value(minObjs), 32);
    w.Put(value(firstPage), 32);
    w.Put(value(bObjs), 16);
    w.Put(value(minLen), 32);
    w.Put(value(bLen), 16);
    w.Put(value(minOff), 32);
    w.Put(value(bOff), 16);
    w.Put(value(minCLen), 32);
    w.Put(value(bCLen), 16);
    w.Put(value(bShared), 16);
    w.Put(value(bId), 16);
    w.Put(value(0), 16);  // numerators: every shared object counts from the start
    w.Put(value(1), 16);  // their denominator
    for (size_t p = 0; p < n; ++p)
        w.Put(value(static_cast<int64_t>(FPageIndexes[p].size()) - minObjs), bObjs);
    w.Align();
    for (size_t p = 0; p < n; ++p) w.Put(value(FPageInfo[p].PageLength - minLen), bLen);
    w.Align();
    for (size_t p = 0; p < n; ++p)
        w.Put(value(static_cast<int64_t>(FPageInfo[p].SharedObjects.size())), bShared);
    w.Align();
    for (size_t p = 0; p < n; ++p)
        for (int32_t id : FPageInfo[p].SharedObjects) w.Put(value(id), bId);
    w.Align();
    w.Align();  // numerators, none written
    for (size_t p = 0; p < n; ++p) w.Put(value(FPageInfo[p].ContentStreamOffset - minOff), bOff);
    w.Align();
    for (size_t p = 0; p < n; ++p) w.Put(value(FPageInfo[p].ContentStreamLength - minCLen), bCLen);
    w.Align();

    // Shared object hint table: every object of the first page, then the
    // shared section, one object per group.
    SharedOffset = static_cast<int64_t>(w.Size());
    std::vector<int32_t> entries;
    if (!FPageIndexes.empty()) entries = FPageIndexes[0];
    entries.insert(entries.end(), FSharedObjects.begin(), FSharedObjects.end());
    int64_t minGroup = 0, maxGroup = 0;
    for (size_t e = 0; e < entries.size(); ++e) {
        const int64_t len = FObjs[entries[e]].Length;
        if (e == 0) minGroup = maxGroup = len;
        minGroup = std::min(minGroup, len);
        maxGroup = std::max(maxGroup, len);
    }
    const int bGroup = Estimate ? 32 : BitsFor(maxGroup - minGroup);
    const bool anyShared = !FSharedObjects.empty();
    w.Put(value(anyShared ? FObjs[FSharedObjects[0]].NewNum : 0), 32);
    w.Put(value(anyShared ? HintOffset(FObjs[FSharedObjects[0]].Position) : 0), 32);
    w.Put(value(FPageIndexes.empty() ? 0 : static_cast<int64_t>(FPageIndexes[0].size())), 32);
    w.Put(value(sharedTotal), 32);
    w.Put(value(0), 16);  // one object per group
    w.Put(value(minGroup), 32);
    w.Put(value(bGroup), 16);
    for (int32_t e : entries) w.Put(value(FObjs[e].Length - minGroup), bGroup);
    w.Align();
    for (size_t e = 0; e < entries.size(); ++e) w.Put(0, 1);  // no signatures
    w.Align();

    // Outline hint table.
    OutlineOffset = -1;
    if (!FOutlineObjects.empty()) {
        OutlineOffset = static_cast<int64_t>(w.Size());
        const TObjInfo& first = FObjs[FOutlineObjects[0]];
        int64_t end = first.Position + first.Length;
        for (int32_t i : FOutlineReach) end = std::max(end, FObjs[i].Position + FObjs[i].Length);
        w.Put(value(first.NewNum), 32);
        w.Put(value(HintOffset(first.Position)), 32);
        w.Put(value(static_cast<int64_t>(FOutlineObjects.size())), 32);
        w.Put(value(end - first.Position), 32);
    }
    return w.Data();
}

std::string TKPLLinearizer::HintStreamObject(bool Estimate) {
    int64_t sharedOffset = 0, outlineOffset = -1;
    const std::string data = FlateCompress(BuildHintData(Estimate, sharedOffset, outlineOffset));
    TPDFStructure s;
    TPDFDictionary* d = s.NewDictionary();
    d->Add("S", s.NewNumeric(static_cast<double>(sharedOffset)));
    if (outlineOffset >= 0) d->Add("O", s.NewNumeric(static_cast<double>(outlineOffset)));
    d->Add("Filter", s.NewName("FlateDecode"));
    TPDFStream* st = s.NewStreamWithDict(data, d);
    st->SetStream(data);
    if (FEncrypted) FInfo->CryptObject(st, FHintStreamObjNum, 0);
    return std::to_string(FHintStreamObjNum) + " 0 obj\n" + st->Output() + "\nendobj\n";
}

// ---- Writing ----

std::string TKPLLinearizer::TrailerText(TPDFDictionary* Trailer, int64_t Prev) {
    TPDFStructure s;
    auto* t = ObjAs<TPDFDictionary>(s.Decode(Trailer->Output()));
    if (!t) return {};
    Renumber(t);
    t->DeleteEntryByKeyName("Size");
    t->DeleteEntryByKeyName("Prev");
    t->Add("Size", s.NewNumeric(static_cast<double>(FHintStreamObjNum) + 1));
    t->Add("Prev", s.NewNumeric(static_cast<double>(Prev)));
    return t->Output();
}

void TKPLLinearizer::WriteFirstXRef(TPDFDictionary* Trailer) {
    std::string text = "xref\n" + std::to_string(FLinDictObjNum) + " " +
                       std::to_string(FHintStreamObjNum - FLinDictObjNum + 1) + "\n";
    std::vector<int64_t> pos(static_cast<size_t>(FHintStreamObjNum - FLinDictObjNum + 1), 0);
    pos[0] = FLinDictPosition;
    pos.back() = FHintStreamPosition;
    auto note = [&](const std::vector<int32_t>& Section) {
        for (int32_t i : Section) pos[static_cast<size_t>(FObjs[i].NewNum - FLinDictObjNum)] = FObjs[i].Position;
    };
    note(FDocumentObjects);
    if (!FPageIndexes.empty()) note(FPageIndexes[0]);
    text.reserve(text.size() + pos.size() * 20 + 512);
    for (int64_t p : pos) text += Pad10(p) + " 00000 n \n";
    text += "trailer\r" + TrailerText(Trailer, FMainXRefPosition) + "startxref\n0\n%%EOF\n";
    FOutStream->Seek(FFirstXRefStart, soBeginning);
    FOutStream->WriteBuffer(text);
}

void TKPLLinearizer::WriteLinDict() {
    const int64_t firstPage = FPageIndexes.empty() ? 0 : FObjs[FPageIndexes[0][0]].NewNum;
    FLinDict = "<</Linearized 1/L " + std::to_string(FTotalFileByteCount) + "/H[" +
               std::to_string(FHintStreamPosition) + " " + std::to_string(FHintReserve) +
               "]/O " + std::to_string(firstPage) + "/E " + std::to_string(FFirstPageEndPosition) +
               "/N " + std::to_string(FPageInfo.size()) + "/T " +
               std::to_string(FMainXRefFirstEntryPosition) + ">>";
    const std::string obj = std::to_string(FLinDictObjNum) + " 0 obj\n" + FLinDict + "\nendobj\n";
    if (obj.size() >= 200) return;
    FOutStream->Seek(FLinDictPosition, soBeginning);
    FOutStream->WriteBuffer(obj);
}

void TKPLLinearizer::WriteMainXRef() {
    FOutStream->Seek(FMainXRefPosition, soBeginning);
    std::string text = "xref\r0 " + std::to_string(FLinDictObjNum) + "\r";
    FOutStream->WriteBuffer(text);
    FMainXRefFirstEntryPosition = FMainXRefPosition + static_cast<int64_t>(text.size());
    std::vector<int64_t> pos(static_cast<size_t>(FLinDictObjNum), 0);
    for (const TObjInfo& o : FObjs)
        if (o.NewNum > 0 && o.NewNum < FLinDictObjNum) pos[static_cast<size_t>(o.NewNum)] = o.Position;
    text = "0000000000 65535 f \n";
    for (size_t i = 1; i < pos.size(); ++i) {
        text += Pad10(pos[i]) + " 00000 n \n";
        if (text.size() >= (1 << 16)) {
            FOutStream->WriteBuffer(text);
            text.clear();
        }
    }
    text += "trailer\n<<\n/Size " + std::to_string(FLinDictObjNum) + "\n>>\nstartxref\n" +
            std::to_string(FFirstXRefStart) + "\n%%EOF";
    FOutStream->WriteBuffer(text);
}

bool TKPLLinearizer::WritePass(TPDFDictionary* Trailer) {
    FOutStream->Seek(FLinDictPosition, soBeginning);
    FWriter->Reset();
    ++FPasses;
    WriteSpaces(201);
    FFirstXRefStart = FOutStream->Position();
    WriteSpaces(FFirstXRefSize);
    CopyObjects(FDocumentObjects);
    FHintStreamPosition = FOutStream->Position();
    WriteSpaces(FHintReserve);
    FPageStart = FFirstPageStartPosition = FOutStream->Position();
    if (!FPageIndexes.empty()) CopyObjects(FPageIndexes[0]);
    FFirstPageEndPosition = FOutStream->Position();
    for (size_t p = 1; p < FPageIndexes.size(); ++p) CopyObjects(FPageIndexes[p]);
    FSharedObjectsPosition = FOutStream->Position();
    CopyObjects(FSharedObjects);
    CopyObjects(FOtherObjects);
    FMainXRefPosition = FOutStream->Position();
    SetLengths();
    FillPageInfo();
    (void)Trailer;
    const std::string hint = HintStreamObject(false);
    FHintStreamSize = static_cast<int64_t>(hint.size());
    if (FHintStreamSize > FHintReserve) return false;
    FOutStream->Seek(FHintStreamPosition, soBeginning);
    FOutStream->WriteBuffer(hint);
    return true;
}

bool TKPLLinearizer::SaveToStream(TStream* OutStream) {
    if (!OutStream || !FReader || !FInfo || FSaved) return false;
    TPDFDictionary* trailer = FReader->TrailerDict();
    if (!trailer) return false;
    FSaved = true;
    FOutStream = OutStream;
    FScratch = std::make_unique<TPDFStructure>();
    FScratchUse = std::make_unique<TLinearizerScratch>(*FScratch);
    FWriter = std::make_unique<TSmartPDFWriter>(*OutStream);
    FOutStream->Seek(0, soBeginning);
    FWriter->New(FOriginalVersion);

    const bool hadID = trailer->FindIndexByKeyName("ID") >= 0;
    FReader->FixTrailer();
    if (!hadID) trailer->DeleteEntryByKeyName("ID");
    FEncrypted = FInfo->Encrypted() == spEncrypted && trailer->FindIndexByKeyName("Encrypt") >= 0;
    Analyse();
    // An object that cannot be read, or no catalog to open the copy on: the
    // copy would lack what the file holds, so none is written.
    if (FLostObject || FTreeTooLarge || FCatalog < 0) return false;
    // Every page the tree holds is written under a number of its own, or
    // nothing is: a copy that lost a page is no copy.
    for (int32_t page : FPages)
        if (FObjs[page].NewNum <= 0) return false;

    FLinDictPosition = FOutStream->Position();
    // Room for the first-page table: its entries and the trailer with the
    // widest /Prev, and some to spare.
    const int64_t entries = int64_t{FHintStreamObjNum} - FLinDictObjNum + 1;
    const std::string trailerText = TrailerText(trailer, 9999999999);
    FFirstXRefSize = 5 + 24 + entries * 20 + 8 + static_cast<int64_t>(trailerText.size()) + 18 + 49;

    // First estimate of the hint stream: random values in the widest
    // fields. What the pages share is known once they are written.
    FHintReserve = std::max<int64_t>(kMinHintReserve,
                                     static_cast<int64_t>(HintStreamObject(true).size()) + 64);
    if (!WritePass(trailer)) {
        FHintReserve = FHintStreamSize + 1024;
        if (!WritePass(trailer)) return false;
    }
    WriteMainXRef();
    FTotalFileByteCount = FOutStream->Position();
    FLastXRefPosition = FMainXRefPosition;
    WriteLinDict();
    WriteFirstXRef(trailer);
    FOutStream->Seek(FTotalFileByteCount, soBeginning);
    if (FOutStream->Size() > FTotalFileByteCount) FOutStream->SetSize(FTotalFileByteCount);
    FScratchUse.reset();
    FScratch.reset();
    return true;
}

}  // namespace velmo
