// The logical names a text zone can be linked to, as the editor's text field offers them: the standard fields
// followed by the editor's extra ones (the agenda blocks), the suggestions for a typed name group by group
// ("cantiques." then "cantiques.titre"), and the label its help line shows. Pure: nothing here reads a store.
#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace sorel {

// Name in braces to French label.
using LogicalFields = std::vector<std::pair<QString, QString>>;

struct LogicalNameOption {
    QString name; // bare, such as "cantiques.titre", or a group ending in ".", such as "agendas.citations."
    QString label; // French, translated where shown
    bool group = false;
    bool operator==(const LogicalNameOption&) const = default;
};

// `templateFields` followed by `extra`; an extra field with the key of a standard one replaces its label.
LogicalFields logicalFields(const LogicalFields& extra);
// The text without blanks around it and without any "{" or "}".
QString bareLogicalName(const QString& text);
// What a name typed in the linked field stores: the trimmed name in braces, or an empty text for nothing.
QString linkedTextOf(const QString& typed);
// The suggestions for a typed name, groups first, each kind in the order of the fields. The first part may be
// written as an alias ("cantique", "citation", "ouvrages", "annonce", "agenda"); it changes only the suggestions.
std::vector<LogicalNameOption> logicalNameOptions(const QString& text, const LogicalFields& extraFields);
// The label of the typed name when it is a known one.
std::optional<QString> logicalNameLabel(const QString& typed, const LogicalFields& extraFields);

} // namespace sorel
