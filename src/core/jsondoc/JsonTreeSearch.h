#pragma once

#include "jsondoc/JsonTreeNode.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class JsonTree;

// The find dialog's parameters and what "Find Next" does with them, over the tree and over a text.
class JsonTreeSearch
{
public:
    enum SearchFor
    {
        NamesAndValues = 0,
        NamesOnly = 1,
        ValuesOnly = 2,
    };

    struct Params
    {
        QString text;
        bool wholeWords = false;
        bool caseSensitive = false;
        bool backwards = false;
        int searchFor = NamesAndValues;
    };

    // Stores the parameters and derives the typed forms of the text: "true"/"false", "null", the
    // beginning read as "%lli" and as "%f".
    void SetParams(const Params& params);
    const Params& GetParams() const { return params_; }

    // Whether `node`'s name or (failing that) value matches.
    bool Matches(const JsonTreeNode& node) const;

    // The first matching node after `from` in the search direction (pre-order, or its exact reverse);
    // from the root itself when `from` is nullptr. nullptr when none matches: no wrap-around.
    JsonTreeNode* FindNext(const JsonTree& tree, const JsonTreeNode* from) const;

    // The text search: the first match after the selection [selStart, selEnd) (forwards), or ending
    // no later than selStart (backwards). Returns its start; nothing when there is none.
    std::optional<qsizetype> FindInText(const QString& text, qsizetype selStart, qsizetype selEnd) const;

    // Pre-order neighbours over the whole tree; nullptr past either end.
    static JsonTreeNode* NextInPreOrder(const JsonTreeNode* node);
    static JsonTreeNode* PreviousInPreOrder(const JsonTreeNode* node);

    // Derived values, for tests.
    bool IntValid() const { return intValid_; }
    int64_t IntValue() const { return intValue_; }
    bool FloatValid() const { return floatValid_; }
    float FloatValue() const { return floatValue_; }

private:
    bool TextMatches(const std::string& s) const;
    bool IsWordAt(const QString& text, qsizetype start) const;

    Params params_;
    std::string bytes_; // the text as the tree holds texts (UTF-8)
    std::string upper_; // the same with A-Z upper-cased, for case-insensitive searches
    bool boolValid_ = false;
    bool boolValue_ = false;
    bool nullValid_ = false;
    bool intValid_ = false;
    int64_t intValue_ = 0;
    bool floatValid_ = false;
    float floatValue_ = 0;
};
