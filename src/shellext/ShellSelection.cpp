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
            selection.names.clear();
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
        }
        selection.names.push_back(item.substr(slash + 1));
    }
    return selection;
}

std::string QuoteName(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + '"';
}

std::vector<std::string> BuildMainProgramArguments(const ShellSelection& selection)
{
    std::vector<std::string> arguments;
    if (selection.path.empty())
        return arguments;
    if (selection.hasFolder)
        arguments.push_back("-d");
    arguments.push_back("-bb");
    std::string value = QuoteName(selection.path);
    if (selection.hasFolder) {
        value += ";*.*";
    } else if (!selection.names.empty()) {
        std::string list;
        for (const std::string& name : selection.names)
            list += (list.empty() ? "" : ";") + QuoteName(name);
        value += ';';
        // Measured as the one-line form "-d -bb -p\"PATH;" would be, so the cut falls where it always
        // did.
        const size_t before = 4 + 4 + value.size();
        value += before + list.size() > kMaxParametersLength ? "*" : list;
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
