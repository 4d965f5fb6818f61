// Page and save operations of the public class over the document engine's
// page tree and writer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <filesystem>

#include "api/VelmoPDFImpl.h"
#include "core/Objects.h"
#include "document/FontBase.h"
#include "document/PageTree.h"
#include "platform/files/Stream.h"
#include "platform/files/WideFile.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

using vpltest::MakePages;

std::vector<int> PageMarks(TVelmoPDFImpl& Lib) {
    std::vector<int> marks;
    for (int32_t p = 1; p <= Lib.PageCount(); ++p) {
        Lib.SelectPage(p);
        marks.push_back(static_cast<int>(Lib.PageWidth()) - 100);
    }
    return marks;
}

TEST(VelmoPDFPages, DeletePages) {
    struct Case {
        int32_t pages, start, count, result;
        std::vector<int> left;
    };
    const Case cases[] = {
        {5, 1, 5, 1, {5}},    // the last page always survives
        {5, 2, 100, 1, {1}},  // the count is cut at the end
        {5, 2, 2, 3, {1, 4, 5}},
        {5, 5, 1, 4, {1, 2, 3, 4}},
        {1, 1, 1, 0, {1}},  // a one-page document is never emptied
        {5, 0, 1, 0, {1, 2, 3, 4, 5}},
        {5, 6, 1, 0, {1, 2, 3, 4, 5}},
        {5, 1, 0, 0, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        TVelmoPDFImpl lib;
        MakePages(lib, c.pages);
        EXPECT_EQ(lib.DeletePages(c.start, c.count), c.result) << c.start << "," << c.count;
        EXPECT_EQ(PageMarks(lib), c.left) << c.start << "," << c.count;
    }
}

// The document behind the public class, for looking at its outline.
struct OutlineProbe : TVelmoPDFImpl {
    TPDFDocument* Doc() { return FSelDoc; }
};

TEST(VelmoPDFPages, DeletePagesUnlinksOutlineTargets) {
    OutlineProbe lib;
    MakePages(lib, 4);
    TPDFDocument* d = lib.Doc();
    // One item per kind of target: pages 2 and 3 go.
    TPDFIndRef* onKept = d->NewOutline(nullptr, u"kept", 1, 0);
    TPDFIndRef* onDeleted = d->NewOutline(nullptr, u"deleted", 2, 0);
    TPDFIndRef* child = d->NewStaticOutline(onKept, u"go-to deleted");
    ASSERT_TRUE(d->SetOutlineDestFull(child, 3, 100, 2, 0, 0, 0, 0));
    d->SetOutlineJS(child, u"x");  // an action of another kind stays
    TPDFIndRef* goTo = d->NewStaticOutline(onKept, u"go-to");
    auto* item = ObjAs<TPDFDictionary>(goTo->Obj());
    item->Add("A", d->Structure()->Decode("<< /S /GoTo /D [" +
                                           std::to_string(d->PageTree()->GetPage(3)->IndObjNum()) +
                                           " 0 R /Fit] >>"));
    TPDFIndRef* onLast = d->NewOutline(nullptr, u"last", 4, 0);

    EXPECT_EQ(lib.DeletePages(2, 2), 2);
    EXPECT_EQ(d->OutlineCount(), 5);  // the items stay
    EXPECT_EQ(d->GetOutlinePage(onKept), 1);
    EXPECT_EQ(d->GetOutlineDest(onDeleted), nullptr);
    EXPECT_NE(d->GetOutlineAction(child), nullptr);
    EXPECT_EQ(d->GetOutlineAction(goTo), nullptr);
    EXPECT_EQ(d->GetOutlinePage(onLast), 2);
}

TEST(VelmoPDFPages, AddingPages) {
    TVelmoPDFImpl lib;
    EXPECT_EQ(lib.NewPages(0), 0);
    EXPECT_EQ(lib.NewPages(100000), 0);
    EXPECT_EQ(lib.InsertPages(1, 0), 0);
    EXPECT_EQ(lib.InsertPages(1, 10000), 0);
    EXPECT_EQ(lib.PageCount(), 1);
    ASSERT_EQ(lib.SetPageDimensions(300, 400), 1);
    EXPECT_EQ(lib.NewPage(), 2);
    EXPECT_EQ(lib.SelectedPage(), 2);
    EXPECT_DOUBLE_EQ(lib.PageWidth(), 300);  // the selected page's size
    EXPECT_DOUBLE_EQ(lib.PageHeight(), 400);
    EXPECT_EQ(lib.NewPages(3), 5);
    EXPECT_EQ(lib.InsertPages(1, 2), 7);
    EXPECT_EQ(lib.PageCount(), 7);
    EXPECT_EQ(lib.PageRotation(), 0);
}

TEST(VelmoPDFPages, MoveHideAndClone) {
    TVelmoPDFImpl lib;
    MakePages(lib, 3);
    lib.SelectPage(1);
    EXPECT_EQ(lib.MovePage(1), 0);  // its own number
    EXPECT_EQ(lib.MovePage(4), 0);
    EXPECT_EQ(lib.MovePage(3), 1);
    EXPECT_EQ(PageMarks(lib), (std::vector<int>{2, 3, 1}));
    lib.SelectPage(3);
    EXPECT_EQ(lib.HidePage(), 1);
    EXPECT_EQ(lib.SelectedPage(), 2);
    EXPECT_EQ(PageMarks(lib), (std::vector<int>{2, 3}));
    EXPECT_EQ(lib.ClonePages(2, 1, 1), 0);
    EXPECT_EQ(lib.ClonePages(1, 3, 1), 0);
    TVelmoPDFImpl single;
    EXPECT_EQ(single.HidePage(), 0);
}

// Inserts one page at Page; the new page, selected, is marked 0.
int32_t Insert(TVelmoPDFImpl& Lib, int32_t Page) {
    const int32_t count = Lib.InsertPages(Page, 1);
    Lib.SetPageDimensions(100, 200);
    return count;
}

// A node and a page without /Type, in a file loaded or put there by the
// caller after the load, with counts that are right: page reading takes
// them for what they are, and so does every edit. Root 2 lists node 3
// (pages 4 and 5) and page 6, marked 1 to 3; 0 marks a new page.
TEST(VelmoPDFPages, EditsFindUntypedPagesAndNodes) {
    auto page = [](int Parent, int Mark, bool Typed) {
        return std::string("<< ") + (Typed ? "/Type /Page " : "") + "/Parent " +
               std::to_string(Parent) + " 0 R /MediaBox [0 0 " + std::to_string(100 + Mark) +
               " 200] >>";
    };
    auto node = [](bool Typed) {
        return std::string("<< ") + (Typed ? "/Type /Pages " : "") +
               "/Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>";
    };
    auto file = [&](bool Typed) {
        return vpltest::PdfFromObjects(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 >>",
             node(Typed), page(3, 1, Typed), page(3, 2, true), page(2, 3, true)});
    };
    struct Edit {
        const char* Name;
        std::function<int32_t(TVelmoPDFImpl&)> Do;
        std::vector<int> Marks;
    };
    const Edit edits[] = {
        {"insert at 2", [](TVelmoPDFImpl& L) { return Insert(L, 2); }, {1, 0, 2, 3}},
        {"insert at 3", [](TVelmoPDFImpl& L) { return Insert(L, 3); }, {1, 2, 0, 3}},
        {"delete 1", [](TVelmoPDFImpl& L) { return L.DeletePages(1, 1); }, {2, 3}},
        {"delete 2", [](TVelmoPDFImpl& L) { return L.DeletePages(2, 1); }, {1, 3}},
        {"move 1 to 3",
         [](TVelmoPDFImpl& L) {
             L.SelectPage(1);
             return L.MovePage(3);
         },
         {2, 3, 1}},
        {"move 3 to 1",
         [](TVelmoPDFImpl& L) {
             L.SelectPage(3);
             return L.MovePage(1);
         },
         {3, 1, 2}},
    };
    for (const bool loaded : {true, false}) {
        for (const Edit& e : edits) {
            SCOPED_TRACE(std::string(e.Name) +
                         (loaded ? ", untyped in the file" : ", untyped by the caller"));
            TVelmoPDFImpl lib;
            ASSERT_EQ(lib.LoadFromString(file(!loaded), u""), 1);
            if (!loaded) {
                ASSERT_EQ(lib.SetObjectFromString(3, node(false)), 1);
                ASSERT_EQ(lib.SetObjectFromString(4, page(3, 1, false)), 1);
            }
            ASSERT_EQ(PageMarks(lib), (std::vector<int>{1, 2, 3}));
            EXPECT_NE(e.Do(lib), 0);
            EXPECT_EQ(PageMarks(lib), e.Marks);
        }
    }
}

// Giving each page its own content streams meets every page the tree
// lists: a node and a page the caller replaced with dictionaries naming no
// type, or a page whose /Parent names another node than the one listing it.
// Root 2 lists node 3 (pages 4 and 5) and page 6; two of the pages share
// stream 7, the other draws stream 8.
TEST(VelmoPDFPages, RemoveSharedContentStreamsMeetsEveryListedPage) {
    auto page = [](int Parent, int Contents, bool Typed) {
        return std::string("<< ") + (Typed ? "/Type /Page " : "") + "/Parent " +
               std::to_string(Parent) + " 0 R /MediaBox [0 0 100 200] /Contents " +
               std::to_string(Contents) + " 0 R >>";
    };
    auto node = [](bool Typed) {
        return std::string("<< ") + (Typed ? "/Type /Pages " : "") +
               "/Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>";
    };
    const std::string shared = "<< /Length 10 >>\nstream\n0 0 5 5 re\nendstream";
    const std::string own = "<< /Length 10 >>\nstream\n1 1 5 5 re\nendstream";
    struct Case {
        const char* Name;
        std::vector<int> Contents;  // of pages 4, 5 and 6
        int Parent5;                // the node page 5's /Parent names
        bool Untyped;               // node 3 and page 4 replaced untyped
    };
    const Case cases[] = {
        {"untyped node and page", {7, 8, 7}, 3, true},
        {"page 5 naming the root its parent", {8, 7, 7}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TVelmoPDFImpl lib;
        ASSERT_EQ(lib.LoadFromString(
                      vpltest::PdfFromObjects(
                          {"<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 >>", node(true),
                           page(3, c.Contents[0], true), page(3, c.Contents[1], true),
                           page(2, c.Contents[2], true), shared, own}),
                      u""),
                  1);
        if (c.Untyped) {
            ASSERT_EQ(lib.SetObjectFromString(3, node(false)), 1);
            ASSERT_EQ(lib.SetObjectFromString(4, page(3, c.Contents[0], false)), 1);
        }
        ASSERT_EQ(lib.SetObjectFromString(5, page(c.Parent5, c.Contents[1], true)), 1);
        ASSERT_EQ(lib.PageCount(), 3);
        EXPECT_EQ(lib.RemoveSharedContentStreams(), 1);
        std::vector<int32_t> streams;
        for (int32_t p = 1; p <= 3; ++p) {
            TPDFDictionary* d = lib.FSelDoc->PageTree()->GetPage(p);
            ASSERT_NE(d, nullptr);
            // The page drawn on last may have gained a layer after its own.
            TPDFObject* contents = d->FindValueByKeyName("Contents", false);
            if (auto* a = ObjAs<TPDFArray>(contents)) contents = a->GetItem(0);
            auto* r = ObjAs<TPDFIndRef>(contents);
            ASSERT_NE(r, nullptr) << d->Output();
            auto* s = ObjAs<TPDFStream>(r->Obj());
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->GetDecodedStream(), c.Contents[static_cast<size_t>(p - 1)] == 7
                                                 ? "0 0 5 5 re"
                                                 : "1 1 5 5 re");
            streams.push_back(r->ObjNum);
        }
        EXPECT_NE(streams[0], streams[1]);
        EXPECT_NE(streams[0], streams[2]);
        EXPECT_NE(streams[1], streams[2]);
        EXPECT_EQ(lib.RemoveSharedContentStreams(), 0);
    }
}

TEST(VelmoPDFPages, SizesAndUnits) {
    TVelmoPDFImpl lib;
    EXPECT_EQ(lib.SetMeasurementUnits(1), 1);
    EXPECT_EQ(lib.SetPageDimensions(210, 297), 1);
    EXPECT_NEAR(lib.PageWidth(), 210, 1e-9);
    EXPECT_NEAR(lib.FSelDoc->PageTree()->PageWidth(), 595.2755905511812, 1e-9);
    // Paper names set points whatever the units.
    EXPECT_EQ(lib.SetPageSize(u"a4 landscape"), 1);
    EXPECT_NEAR(lib.FSelDoc->PageTree()->PageWidth(), 841.8897637795276, 1e-9);
    EXPECT_NEAR(lib.FSelDoc->PageTree()->PageHeight(), 595.2755905511812, 1e-9);
    EXPECT_EQ(lib.SetPageSize(u"A11"), 0);
    EXPECT_NEAR(lib.FSelDoc->PageTree()->PageWidth(), 841.8897637795276, 1e-9);
    lib.SetMeasurementUnits(0);
    EXPECT_EQ(lib.SetPageDimensions(0, 0), 1);  // zero sizes are accepted
    EXPECT_EQ(lib.SetPageDimensions(500, 700), 1);

    EXPECT_DOUBLE_EQ(lib.GetPageUserUnit(), 1.0);
    EXPECT_EQ(lib.SetPageUserUnit(0.5), 0);
    EXPECT_EQ(lib.SetPageUserUnit(75000), 0);
    EXPECT_EQ(lib.SetPageUserUnit(2), 1);
    EXPECT_DOUBLE_EQ(lib.GetPageUserUnit(), 2.0);
}

TEST(VelmoPDFPages, BoxesFollowTheOrigin) {
    TVelmoPDFImpl lib;
    ASSERT_EQ(lib.SetPageDimensions(500, 700), 1);
    EXPECT_EQ(lib.SetPageBox(6, 0, 0, 1, 1), 0);
    EXPECT_EQ(lib.SetPageBox(2, 50, 650, 400, 600), 1);  // top 650 from the bottom
    EXPECT_DOUBLE_EQ(lib.GetPageBox(2, 1), 650);
    EXPECT_DOUBLE_EQ(lib.GetPageBox(2, 2), 400);
    lib.SetOrigin(1);
    EXPECT_DOUBLE_EQ(lib.GetPageBox(2, 1), 50);   // 50 below the page's top edge
    EXPECT_DOUBLE_EQ(lib.GetPageBox(2, 3), 600);  // heights are never mirrored
    lib.SetOrigin(3);
    EXPECT_DOUBLE_EQ(lib.GetPageBox(2, 0), 450);
    EXPECT_EQ(lib.GetPageBox(0, 0), 0);
    EXPECT_EQ(lib.GetPageBox(2, 6), 0);
    EXPECT_EQ(lib.HasPageBox(4), 0);
    EXPECT_EQ(lib.HasPageBox(9), 0);
    EXPECT_EQ(lib.RemovePageBox(1), 0);  // the media box stays
    EXPECT_EQ(lib.RemovePageBox(2), 1);
    EXPECT_EQ(lib.SetPageTransparencyGroup(3, 0, 0), 0);
    EXPECT_EQ(lib.SetPageTransparencyGroup(1, 1, 0), 1);
    EXPECT_EQ(lib.BalancePageTree(1), 0);
    EXPECT_EQ(lib.SetPageThumbnail(), 0);  // no image selected
}

TEST(VelmoPDFSave, SaveAndReload) {
    TVelmoPDFImpl lib;
    ASSERT_EQ(lib.SetPageDimensions(300, 400), 1);
    ASSERT_EQ(lib.NewPage(), 2);
    const std::string bytes = lib.SaveToString();
    EXPECT_EQ(lib.LastErrorCode(), 0);
    ASSERT_EQ(bytes.compare(0, 5, "%PDF-"), 0);
    ASSERT_EQ(lib.LoadFromString(bytes, u""), 1);
    EXPECT_EQ(lib.PageCount(), 2);
    EXPECT_DOUBLE_EQ(lib.PageWidth(), 300);

    // The stream gets the bytes at its current position.
    TStringStream out(std::string("head"));
    out.Seek(0, soEnd);
    EXPECT_EQ(lib.SaveToStream(out), 1);
    EXPECT_EQ(out.DataString().compare(0, 9, "head%PDF-"), 0);
    EXPECT_EQ(out.Position(), out.Size());
}

TEST(VelmoPDFSave, ModificationDate) {
    TVelmoPDFImpl lib;
    lib.FSelDoc->SetRawInfo("ModDate", "D:20000101000000Z", smString);
    lib.SaveToString();
    EXPECT_NE(lib.FSelDoc->GetRawInfo("ModDate"), "D:20000101000000Z");  // dated now
    lib.FSelDoc->SetRawInfo("ModDate", "D:20000101000000Z", smString);
    lib.FSelDoc->FUserModDate = true;
    lib.SaveToString();
    EXPECT_EQ(lib.FSelDoc->GetRawInfo("ModDate"), "D:20000101000000Z");
}

TEST(VelmoPDFSave, FailedSaveKeepsTheOldFile) {
    vpltest::TempDir dir;
    TVelmoPDFImpl lib;
    const auto target = dir / "out.pdf";
    ASSERT_EQ(lib.SaveToFile(vpltest::Wide(target)), 1);
    EXPECT_EQ(lib.LastErrorCode(), 0);
    const std::string first = vpltest::ReadFile(target);
    ASSERT_EQ(first.compare(0, 5, "%PDF-"), 0);
    EXPECT_EQ(lib.SaveToFile(vpltest::Wide(dir / "no" / "such" / "folder.pdf")), 0);
    EXPECT_EQ(lib.LastErrorCode(), 0);  // no code for a failed save
    EXPECT_EQ(lib.SaveToFile(u""), 0);
    if (::geteuid() != 0) {
        // A folder that cannot be written: the save fails, the file stays.
        std::filesystem::permissions(
            dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        lib.NewPage();
        EXPECT_EQ(lib.SaveToFile(vpltest::Wide(target)), 0);
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
        EXPECT_EQ(vpltest::ReadFile(target), first);
    }
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

TEST(VelmoPDFPages, SelectFontNeedsAFontOfTheSelectedDocument) {
    TVelmoPDFImpl lib;
    auto font = std::make_unique<TPDFFontBase>();
    font->FName = "F1";
    TPDFFontBase* f = font.get();
    lib.FSelDoc->FFonts.push_back(std::move(font));
    const int32_t id = lib.ObjectToID(f, TVPLIDKind::idFont, lib.FSelDoc);
    EXPECT_EQ(lib.SelectedFont(), 0);
    EXPECT_EQ(lib.SelectFont(id), 1);
    EXPECT_EQ(lib.SelectedFont(), id);
    EXPECT_EQ(lib.SelectFont(lib.SelectedDocument()), 0);  // not a font
    const int32_t first = lib.SelectedDocument();
    lib.NewDocument();
    EXPECT_EQ(lib.SelectFont(id), 0);  // a font of another document
    lib.SelectDocument(first);
    EXPECT_EQ(lib.SelectedFont(), id);  // its first font comes back
    lib.SaveToString();
    EXPECT_EQ(lib.SelectedFont(), 0);  // every save drops the selection
}

// The text size set on one page carries over to the page selected or added
// next, whichever way the page changes.
TEST(VelmoPDFPages, TextSizeCarriesOverToTheNextPage) {
    TVelmoPDFImpl lib;
    ASSERT_EQ(lib.SelectFont(lib.AddStandardFont(0)), 1);
    ASSERT_EQ(lib.NewPages(2), 3);
    const std::pair<const char*, std::function<int32_t()>> Changes[] = {
        {"SelectPage", [&] { return lib.SelectPage(2); }},
        {"NewPage", [&] { return lib.NewPage(); }},
        {"NewPages", [&] { return lib.NewPages(1); }},
        {"InsertPages", [&] { return lib.InsertPages(1, 1); }},
    };
    double Size = 20;
    for (const auto& [Name, Change] : Changes) {
        SCOPED_TRACE(Name);
        ASSERT_EQ(lib.SetTextSize(Size), 1);
        EXPECT_NE(Change(), 0);
        EXPECT_EQ(lib.GetTextSize(), Size);
        Size += 3;
    }
}

}  // namespace
}  // namespace velmo
