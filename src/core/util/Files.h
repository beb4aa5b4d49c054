#pragma once

#include <string>

namespace city {

// Files and folders by path, and the folders the host gives the game.
// Paths are taken as given. Failures other than a missing file where noted
// raise std::filesystem::filesystem_error.
class Files {
public:
    static bool FileExists(const std::string& path);
    static bool DirExists(const std::string& path);
    static void FileDelete(const std::string& path);
    static void DelDir(const std::string& path, bool recursive);
    static void MakePathExist(const std::string& path);
    static void CopyDir(const std::string& targetPath, const std::string& destPath);
    static std::string GetFileText(const std::string& path);
    // "0" when the file does not exist.
    static std::string GetFileLength(const std::string& filePath);
    // "" when the file does not exist.
    static std::string GetFileContent(const std::string& filePath);
    // Appends a line to a file beside the package.
    static void PrintLogToFile(const std::string& content, const std::string& fileName);
    static std::string DataPath();
    static std::string GetRelativePath();
};

}  // namespace city
