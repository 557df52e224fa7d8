#include "shellext/ShellSelection.h"

ShellSelection ReadSelection(const std::vector<std::string>& items,
                             const std::function<ItemKind(const std::string&)>& kindOf)
{
    ShellSelection selection;
    if (items.size() == 1) {
        // A single item is passed whole even when it cannot be examined: the program says what is wrong.
        selection.path = items.front();
        if (kindOf(selection.path) == ItemKind::Folder) {
            if (selection.path.empty() || selection.path.back() != '/')
                selection.path += '/';
            selection.files = "*.*";
            selection.hasFolder = true;
        }
        return selection;
    }

    bool first = true;
    for (const std::string& item : items) {
        const ItemKind kind = kindOf(item);
        if (kind == ItemKind::Unreadable)
            continue;
        if (kind == ItemKind::Folder) {
            // A folder first is searched as a single folder would be: the program takes no list file.
            if (first) {
                selection.path = item;
                if (selection.path.back() != '/')
                    selection.path += '/';
            }
            selection.files = "*.*";
            selection.hasFolder = true;
            break;
        }
        const size_t slash = item.rfind('/');
        if (slash == std::string::npos)
            continue;
        if (first) {
            // A file in the root keeps "/" as its folder: an empty one would lose the selection.
            selection.path = slash == 0 ? "/" : item.substr(0, slash);
            first = false;
        } else {
            selection.files += ';';
        }
        selection.files += item.substr(slash + 1);
    }
    return selection;
}

std::vector<std::string> BuildMainProgramArguments(const ShellSelection& selection)
{
    std::vector<std::string> arguments;
    if (selection.path.empty())
        return arguments;
    if (selection.hasFolder)
        arguments.push_back("-d");
    arguments.push_back("-bb");
    std::string value = selection.path;
    if (!selection.files.empty()) {
        value += ';';
        // Measured as the one-line form "-d -bb -p\"PATH;" would be, so the cut falls where it always
        // did.
        const size_t before = (selection.hasFolder ? 3 : 0) + 4 + 4 + value.size();
        value += before + selection.files.size() > kMaxParametersLength ? "*" : selection.files;
    }
    arguments.push_back("-p");
    arguments.push_back(value);
    return arguments;
}

std::string HelpTextFromMenuText(std::string text)
{
    const size_t ampersand = text.find('&');
    if (ampersand != std::string::npos)
        text.erase(ampersand, 1);
    const size_t dot = text.find('.');
    if (dot != std::string::npos)
        text.erase(dot);
    return text;
}
