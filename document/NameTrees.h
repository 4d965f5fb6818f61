// Look-ups in the name trees of a document (values of any kind, found by
// descending through /Limits) and the number-tree records shared by page
// labels and other number trees.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/Objects.h"

namespace velmo {

// One pair of a number tree: the key and the value exactly as stored (a
// reference is not followed). The list holds no objects of its own.
struct TPDFNumTreeItem {
    int32_t Num = 0;
    TPDFObject* Obj = nullptr;
};
using TPDFNumTreeList = std::vector<TPDFNumTreeItem>;

// The value stored for Key under Node, as stored (not followed); nil when
// there is none. A leaf holding Key twice gives the later value; a node with
// both /Kids and /Names, or neither, gives nil. Inner nodes are descended
// through the first kid whose /Limits cover Key, and the search ends there
// even when that kid's subtree lacks the key. Loops and over-deep trees end
// the search with nil.
TPDFObject* FindNameTreeValue(TPDFDictionary* Node, std::string_view Key);

// Inserts the pair (Key, Value) into Root's own /Nums at its place in key
// order, replacing the value of a pair with the same key; a /Nums that is no
// array becomes [Key Value]. /Kids of Root are not looked at.
void AddNumberTreeEntry(TPDFDictionary* Root, int32_t Key, TPDFObject* Value);
// Appends every pair of the tree under Node to List, in tree order: the
// /Nums of nodes without /Kids, kids walked in order. Loops and over-deep
// trees end the walk.
void ListNumberTree(TPDFDictionary* Node, TPDFNumTreeList& List);

}  // namespace velmo
