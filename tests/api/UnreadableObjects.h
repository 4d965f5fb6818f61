// Small files of one or two pages, each holding an object that is damaged
// or cannot be read: the merges write an object that cannot be read as
// null when nothing but that object is lost (a font no text uses, the
// information dictionary, the form, the outline), and refuse the file when
// it is a part of the page tree (a page, a node, a kids array), whose pages
// would be lost with it. One more names its page as its tree, which the
// first file's pages still hang in.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/direct/DAFiles.h"

namespace vpltest {

struct TUnreadableFile {
    const char* Name;
    std::string (*Make)();
    int Pages;         // the pages a reader finds in it
    bool Essential;    // what cannot be read holds pages
    const char* Text;  // shown on its first page
    // A part of its page tree that the file holds cannot be read.
    bool Lost = false;
};

namespace unreadable {

inline std::string Content(const std::string& Text) {
    return datest::StreamBody("", "BT /F1 24 Tf 72 700 Td (" + Text + ") Tj ET");
}

// A page showing its text in font 4 and naming font F2 (object Font),
// which its text does not use.
inline std::string Page(int Parent, int Contents, int Font) {
    return "<< /Type /Page /Parent " + std::to_string(Parent) +
           " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R /F2 " +
           std::to_string(Font) + " 0 R >> >> /Contents " + std::to_string(Contents) + " 0 R >>";
}

inline const std::string kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// Neither a dictionary nor any other object: a dictionary cut short by
// bytes of binary data, as a file damaged in transfer holds it.
inline const std::string kDamagedDictionary =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Widths [ 250 \x01\xFE\xA0 >>\n] ) >>";

// Data that inflates to nothing: no zlib header.
inline std::string Undecodable(const std::string& Dict) {
    const std::string junk = "these bytes are no deflated data at all";
    return "<< " + Dict + " /Filter /FlateDecode /Length " + std::to_string(junk.size()) +
           " >>\nstream\n" + junk + "\nendstream";
}

inline std::string Classic(const std::vector<std::string>& Bodies) {
    datest::FileOptions O;
    O.Version = "1.4";
    return datest::ClassicFile(Bodies, O);
}

// Catalog 1, tree 2, page 3, font 4, contents 5; the page's unused font
// F2 is object 6.
inline std::vector<std::string> OnePageBodies(const std::string& Text) {
    return {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            Page(2, 5, 6), kHelvetica, Content(Text)};
}

// The bodies as objects 1, 2, ... of a file whose table is a stream, then
// More: entries of an object stream and the stream itself.
inline std::string WithObjectStream(const std::vector<std::string>& Bodies,
                                    const std::vector<datest::Item>& More,
                                    const std::string& TrailerExtra = "") {
    std::vector<datest::Item> items;
    for (size_t i = 0; i < Bodies.size(); ++i)
        items.push_back({static_cast<int>(i + 1), Bodies[i]});
    items.insert(items.end(), More.begin(), More.end());
    return datest::XRefStreamFile(items, "", TrailerExtra);
}

// The unused font's program: a stream whose /Length runs past the end of
// the file and that has no "endstream".
inline std::string FontProgramWithoutEnd() {
    std::vector<std::string> b = OnePageBodies("Font program without end");
    b.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FontDescriptor 7 0 R >>");
    b.push_back("<< /Type /FontDescriptor /FontName /Courier /Flags 32 /FontFile 8 0 R >>");
    b.push_back(
        "<< /Length1 900 /Length2 0 /Length3 0 /Length 99999 >>\nstream\n"
        "%!PS-AdobeFont-1.0: Courier\n\x80\x01\xFF\xFE binary bytes cut short");
    return Classic(b);
}

// The unused font's dictionary is damaged.
inline std::string DamagedFontDictionary() {
    std::vector<std::string> b = OnePageBodies("Damaged font dictionary");
    b.push_back(kDamagedDictionary);
    return Classic(b);
}

// The unused font is listed by the table at an offset where it does not
// stand, and no header of it stands anywhere in the file.
inline std::string MissingFont() {
    std::vector<std::string> b = OnePageBodies("Missing font");
    b.push_back(kHelvetica);
    std::string pdf = Classic(b);
    const size_t at = pdf.find("\n6 0 obj");
    pdf.replace(at + 1, 7, "% gone ");
    return pdf;
}

// The unused font and the information dictionary live in an object
// stream whose data does not inflate.
inline std::string ObjectStreamNotInflating() {
    const std::vector<std::string> b = OnePageBodies("Object stream not inflating");
    return WithObjectStream(
        b, {{6, "", 8, 0}, {7, "", 8, 1}, {8, Undecodable("/Type /ObjStm /N 2 /First 8")}},
        " /Info 7 0 R");
}

// Two pages, the second of which lives in an object stream whose data does
// not inflate.
inline std::string PageInObjectStreamNotInflating() {
    std::vector<std::string> b = OnePageBodies("Before the lost page");
    b[1] = "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>";
    b[2] = Page(2, 5, 4);
    return WithObjectStream(b, {{6, "", 7, 0}, {7, Undecodable("/Type /ObjStm /N 1 /First 4")}});
}

// The root's /Kids names an array in an object stream whose data does not
// inflate.
inline std::string KidsArrayNotInflating() {
    std::vector<std::string> b = OnePageBodies("Kids array lost");
    b[1] = "<< /Type /Pages /Kids 6 0 R /Count 1 >>";
    b[2] = Page(2, 5, 4);
    return WithObjectStream(b, {{6, "", 7, 0}, {7, Undecodable("/Type /ObjStm /N 1 /First 4")}});
}

// Two pages, the second below a Pages node that lives in an object stream
// whose data does not inflate.
inline std::string NodeInObjectStreamNotInflating() {
    std::vector<std::string> b = OnePageBodies("Beside the lost node");
    b[1] = "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>";
    b[2] = Page(2, 5, 4);
    return WithObjectStream(
        b, {{6, "", 8, 0}, {7, Page(6, 5, 4)}, {8, Undecodable("/Type /ObjStm /N 1 /First 4")}});
}

// The form and the outline the catalog names live in an object stream
// whose data does not inflate.
inline std::string FormAndOutlineNotInflating() {
    std::vector<std::string> b = OnePageBodies("Form and outline lost");
    b[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm 6 0 R /Outlines 7 0 R >>";
    b[2] = Page(2, 5, 4);
    return WithObjectStream(
        b, {{6, "", 8, 0}, {7, "", 8, 1}, {8, Undecodable("/Type /ObjStm /N 2 /First 8")}});
}

// The catalog names the page as its page tree, which a Pages node lists.
inline std::string PageAsTree() {
    std::vector<std::string> b = OnePageBodies("Page as the tree");
    b[0] = "<< /Type /Catalog /Pages 3 0 R >>";
    b[2] = Page(2, 5, 4);
    return Classic(b);
}

// The catalog names a page tree object the file does not hold.
inline std::string TreeNotThere() {
    std::vector<std::string> b = OnePageBodies("Tree not there");
    b[0] = "<< /Type /Catalog /Pages 9 0 R >>";
    b[2] = Page(2, 5, 4);
    return Classic(b);
}

// The page tree's root lists no kids.
inline std::string TreeWithoutKids() {
    std::vector<std::string> b = OnePageBodies("Tree without kids");
    b[1] = "<< /Type /Pages /Count 1 >>";
    b[2] = Page(2, 5, 4);
    return Classic(b);
}

// The catalog's page tree is an array, not a node.
inline std::string TreeNoDictionary() {
    std::vector<std::string> b = OnePageBodies("Tree no dictionary");
    b[1] = "[3 0 R]";
    b[2] = Page(2, 5, 4);
    return Classic(b);
}

// The catalog names no page tree.
inline std::string NoTree() {
    std::vector<std::string> b = OnePageBodies("No tree");
    b[0] = "<< /Type /Catalog >>";
    b[2] = Page(2, 5, 4);
    return Classic(b);
}

}  // namespace unreadable

inline const TUnreadableFile kUnreadableFiles[] = {
    {"font program without endstream", unreadable::FontProgramWithoutEnd, 1, false,
     "Font program without end"},
    {"damaged font dictionary", unreadable::DamagedFontDictionary, 1, false,
     "Damaged font dictionary"},
    {"font missing at its offset", unreadable::MissingFont, 1, false, "Missing font"},
    {"object stream that does not inflate", unreadable::ObjectStreamNotInflating, 1, false,
     "Object stream not inflating"},
    {"form and outline in an object stream that does not inflate",
     unreadable::FormAndOutlineNotInflating, 1, false, "Form and outline lost"},
    {"catalog naming its page as the page tree", unreadable::PageAsTree, 1, false,
     "Page as the tree"},
    {"page in an object stream that does not inflate", unreadable::PageInObjectStreamNotInflating,
     2, true, "Before the lost page", true},
    {"kids array in an object stream that does not inflate", unreadable::KidsArrayNotInflating, 1,
     true, "Kids array lost", true},
    {"pages node in an object stream that does not inflate",
     unreadable::NodeInObjectStreamNotInflating, 2, true, "Beside the lost node", true},
    {"page tree that is no dictionary", unreadable::TreeNoDictionary, 1, true,
     "Tree no dictionary"},
    {"page tree root without kids", unreadable::TreeWithoutKids, 0, true, "Tree without kids"},
    // The page is found by a search of the file.
    {"page tree the file does not hold", unreadable::TreeNotThere, 1, false, "Tree not there"},
    {"no page tree", unreadable::NoTree, 1, false, "No tree"},
};

}  // namespace vpltest
