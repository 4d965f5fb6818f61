// Five simple tests of a PDF file against PDF/A-1b: the header at the start,
// the version, optional content in the catalog, LZW-compressed streams and
// the PDF/A identification of the XMP metadata. Not a validator: nothing
// else is looked at.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmo {

struct TPDFEngineServices;
class TStream;
class TVelmoPDFStringList;

// The finding texts, in the order the tests run.
inline constexpr std::string_view kPDFAFindingHeader = "00001 File does not start with \"%\"";
inline constexpr std::string_view kPDFAFindingVersion = "00002 PDF version greater than 1.4";
inline constexpr std::string_view kPDFAFindingOCProperties =
    "00003 OCProperties found in the Document Catalog Dictionary";
inline constexpr std::string_view kPDFAFindingLZW = "00004 LZW filter found";
inline constexpr std::string_view kPDFAFindingMark = "00005 PDFA Mark NOT Found";

// Appends one line per finding to Findings and answers 100 when the file
// passes, 0 otherwise. With Options 1 the first finding fails the check and
// ends it; otherwise findings 1 to 4 are warnings and only a missing 1B mark
// fails. A file that cannot be read, or an encrypted one whose password is
// not accepted, gives 0 and no findings. The stream stays the caller's; an
// exception of the reader passes to the caller.
int32_t CheckPDFA1bCompliance(TStream& InputStream, const std::u16string& Password, int32_t Options,
                              TVelmoPDFStringList& Findings,
                              const TPDFEngineServices* Services = nullptr);

// The PDF/A identification of an XMP packet (UTF-8): the value of
// pdfaid:part followed by that of pdfaid:conformance, each taken from the
// first rdf:Description that holds it as an attribute or as a child
// element; empty when the packet has neither or does not parse.
std::u16string ReadPDFAIdentification(std::string_view Packet);

}  // namespace velmo
