// The markup reader of HTML-formatted page text: splits one markup text into
// a flat list of elements in reading order (tags with their lower-cased name
// and attribute strings, and runs of words between the tags). It knows
// nothing of what a tag means; the renderer interprets the list.
//
// Markup is untrusted: the whole text is read in one forward pass over
// positions, attributes in one forward pass over the tag's bytes, so time and
// memory stay linear in the length of the markup.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Objects.h"
#include "core/StringList.h"
#include "document/PageServices.h"

namespace velmo {

class THTMLElement : public TObject {
public:
    // Index (from 0) of the element's first character in the parser's
    // HTMLTextInput; the renderer copies the unrendered rest from here.
    int32_t Position = 0;

    virtual std::string Output() const = 0;
};

class THTMLTag : public THTMLElement {
public:
    // The name, lower-cased, with a leading "/" for a closing tag.
    std::string TagType;
    // One string per attribute as written ("name=value", a quoted value
    // keeping its quotes), in source order.
    TVelmoPDFStringList Attributes;

    // "<" + TagType, a space and each attribute, ">".
    std::string Output() const override;
};

class THTMLWords : public THTMLElement {
public:
    // The words of one run of text; an empty word stands for a space at the
    // start or end of the run, or for what is left of a run of spaces.
    std::vector<std::u16string> Words;

    // The words joined by single spaces, as UTF-8.
    std::string Output() const override;
};

using THTMLElements = std::vector<std::unique_ptr<THTMLElement>>;

class THTMLParser : public TObject {
public:
    // Always true after Parse: the markup is read as UTF-16 characters.
    bool IsWide = false;
    THTMLElements Elements;
    // The text that was split: the markup after a leading state block.
    std::u16string HTMLTextInput;

    // Frees every element.
    void Init();
    // Appends the elements of Input. A leading continuation-state block is
    // skipped; when it never ends, no element is made.
    void Parse(std::u16string_view Input);
    // Parse in steps, for a reader that may stop long before the end (a box
    // that fills up early in a long text): Start takes Input as Parse does
    // but reads nothing; ReadMore appends elements until there are at least
    // Count or the text is done, each new tag rewritten by EquivalentTags.
    // Start and ReadMore to the end give exactly Parse's elements.
    void Start(std::u16string_view Input);
    void ReadMore(size_t Count, std::span<const TStringPair> EquivalentTags = {});
    bool Done() const { return FDone; }
    // Rewrites tag elements by the pairs in order: a tag named S1 takes the
    // name before the first ":" of S2 and gains each ":"-separated piece
    // after it as an attribute. A later pair may rewrite what an earlier one
    // produced.
    void ApplyTagEquivalents(std::span<const TStringPair> EquivalentTags);

private:
    // Where reading goes on, and the first "<" and ">" at or after it as
    // last found.
    size_t FPos = 0, FLt = 0, FGt = 0;
    bool FDone = true;

    void ApplyTagEquivalents(std::span<const TStringPair> EquivalentTags, size_t From);
};

}  // namespace velmo
