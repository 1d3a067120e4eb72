#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The file shredder's list of chosen files and folders, and the rules for adding to it that the
// window and the command line share.
namespace lumexa::diskclean {

struct TShredderRow
{
    std::string name; // the file name, or the folder's last name
    bool folder = false;
    std::string path;       // the containing (parent) folder, with its trailing "\"
    std::uint64_t size = 0; // files only
    std::string sizeText;   // FormatSize of the size, "..." for a folder

    std::string FullPath() const { return path + name; }
};

enum class TAddResult
{
    Added,
    Duplicate, // a row already names it (letter case ignored): nothing added
    Missing,   // nothing of that name exists, or the path is no full path of a drive
    Link,      // a symbolic link: never shredded, since that would reach what it points to
};

class TShredderList
{
public:
    // A file row, unless a row already has the same name and path.
    TAddResult AddFile(std::string_view path);
    // A folder row, unless a row already has the same full path. A drive root is no folder
    // row (it has no name to show and no parent).
    TAddResult AddFolder(std::string_view path);
    // A path dropped from the shell, taken whole however long it is: an existing folder as a
    // folder row, an existing file as a file row; anything else is refused.
    TAddResult AddDropped(std::string_view path);

    void RemoveAt(std::vector<std::size_t> indices);
    void Clear() { m_rows.clear(); }
    const std::vector<TShredderRow>& Rows() const { return m_rows; }
    bool Empty() const { return m_rows.empty(); }

    // Full paths of the file rows and of the folder rows, in list order.
    std::vector<std::string> Files() const;
    std::vector<std::string> Folders() const;

private:
    bool Has(std::string_view fullPath) const;

    std::vector<TShredderRow> m_rows;
};

// The message key of the warning due before a folder is added: the Windows system folder, the
// Windows folder or the Program Files folder (tested in that order; trailing "\" and letter
// case ignored). Empty for any other folder. The folder is added all the same.
std::string FolderWarning(std::string_view folder);

} // namespace lumexa::diskclean
