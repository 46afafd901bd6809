// Path and file helpers of the data folder. Paths are UTF-8 with "/" as the
// separator; folder comparisons are exact (names that differ only in case
// are different folders here).
#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/datadir.h"
#include "runtime/host_layer.h"

namespace {

// Length without trailing slashes, stopping at one character so the root "/" stays whole; "/a/b//"
// gives 4 and an empty string gives 0.
size_t trimmed_length(const char* p) {
  size_t n = std::strlen(p);
  while (n > 1 && p[n - 1] == '/') --n;
  return n;
}

}  // namespace

void path_strip_trailing_slashes(char* path) {
  if (path == nullptr) return;
  path[trimmed_length(path)] = '\0';
}

void path_strip_trailing_slashes(std::string* path) {
  while (path->size() > 1 && path->back() == '/') path->pop_back();
}

// Purely textual: neither path is resolved, so links and ".." are not seen through. "/a/b/" and
// "/a/b" are the same folder.
bool path_same_folder(const char* a, const char* b) {
  size_t na = trimmed_length(a), nb = trimmed_length(b);
  return na == nb && std::memcmp(a, b, na) == 0;
}

bool path_is_inside(const char* a, const char* b) {
  size_t na = trimmed_length(a), nb = trimmed_length(b);
  // The slash test at a[nb] keeps "/a/bc" from counting as inside "/a/b", and the strict length
  // test means a folder is not inside itself.
  return nb < na && a[nb] == '/' && std::memcmp(a, b, nb) == 0;
}

bool folder_is_writable(const char* path) {
  struct stat st;
  if (path == nullptr || *path == '\0' || stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::string probe = std::string(path) + "/.trx-write-test";
  unlink(probe.c_str());  // a leftover probe (or a link planted there) goes first
  // O_EXCL makes the open fail if the name exists, so success proves that a new file could be
  // created here, which permission bits alone would not show on a read-only mount.
  int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

int write_text_file_replace(const char* path, const std::string& text) {
  return host_write_file_replace(path, text.data(), text.size());
}

// Returns 1 when the first line holds a path, else 0; a missing file and an empty first line look
// alike to the caller. Either output may be null, and both are cleared before the file is opened.
int read_pointer_file(const char* path, std::string* first, std::string* second) {
  if (first != nullptr) first->clear();
  if (second != nullptr) second->clear();
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st;
  char buf[2199];
  ssize_t n = 0;
  // Anything but a regular file leaves n at 0 and so reads as empty.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    size_t got = 0;
    // A read may return fewer bytes than asked for, so the loop goes on until the end, an error or
    // a full buffer; a read interrupted by a signal is tried again.
    while (got < sizeof buf) {
      ssize_t r = read(fd, buf + got, sizeof buf - got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    n = static_cast<ssize_t>(got);
  }
  close(fd);
  std::string data(buf, static_cast<size_t>(n));
  size_t nl = data.find('\n');
  std::string a = data.substr(0, nl);
  std::string b;
  // Without a second newline the count is huge, and substr cuts it to the rest of the data.
  if (nl != std::string::npos) b = data.substr(nl + 1, data.find('\n', nl + 1) - (nl + 1));
  // A NUL ends a line as well: the paths are C strings everywhere else.
  a = a.substr(0, a.find('\0'));
  b = b.substr(0, b.find('\0'));
  if (a.size() > 1023) a.resize(1023);
  if (b.size() > 1023) b.resize(1023);
  path_strip_trailing_slashes(&a);
  path_strip_trailing_slashes(&b);
  if (first != nullptr) *first = a;
  if (second != nullptr) *second = b;
  return a.empty() ? 0 : 1;
}

bool datadir_is_pointer_name(const char* name) {
  // The 15 characters compared include the last dot: "datafolder.txt.bak" matches,
  // "datafolder.txt2" does not.
  return std::strcmp(name, "datafolder.txt") == 0 || std::strcmp(name, "datafolder.moving") == 0 ||
         std::strcmp(name, ".trx-moving") == 0 || std::strncmp(name, "datafolder.txt.", 15) == 0;
}

// Callback for dir_list_folder, with a DirList as user. Capacity goes 0, 32, 64 and so on; nonzero
// stops the listing.
int dir_list_collect(void* user, const char* name) {
  DirList* list = static_cast<DirList*>(user);
  if (list->count == list->capacity) {
    size_t cap = list->capacity == 0 ? 32 : list->capacity * 2;
    void* grown = std::realloc(list->names, cap * sizeof *list->names);
    // A failed realloc leaves the old block valid and still owned by the list, so dir_list_free
    // must be called after a failure too.
    if (grown == nullptr) {
      list->failed = true;
      return -1;
    }
    list->names = static_cast<char(*)[256]>(grown);
    list->capacity = cap;
  }
  std::snprintf(list->names[list->count++], 256, "%s", name);
  return 0;
}

int dir_list_folder(const char* path, int (*callback)(void* user, const char* name), void* user) {
  DIR* d = opendir(path);
  if (d == nullptr) return -1;
  int rc = 0;
  while (struct dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (callback(user, e->d_name) != 0) {
      rc = -1;
      break;
    }
  }
  closedir(d);
  return rc;
}

void dir_list_free(DirList* list) {
  std::free(list->names);
  *list = DirList{};
}

bool path_is_link(const char* path, bool* is_folder) {
  struct stat st;
  if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  struct stat target;
  // A dangling link still returns true, with *is_folder false; when path is no link, *is_folder is
  // left unwritten.
  if (is_folder != nullptr) *is_folder = stat(path, &target) == 0 && S_ISDIR(target.st_mode);
  return true;
}

int tree_remove(const char* path) {
  struct stat st;
  // lstat looks at the link itself, so the recursion does not descend through links. A path that
  // is already gone counts as removed.
  if (lstat(path, &st) != 0) return errno == ENOENT ? 0 : -1;
  if (S_ISLNK(st.st_mode)) {
    int rc = unlink(path);
    SDL_Log("datadir: %s the link %s (what it points to is not touched)", rc == 0 ? "removed" : "cannot remove", path);
    return rc == 0 ? 0 : -1;
  }
  if (!S_ISDIR(st.st_mode)) return unlink(path) == 0 ? 0 : -1;
  DirList list;
  // All names are collected and the directory closed before anything is deleted, so the folder
  // does not change while it is read and no handle stays open during recursion.
  if (dir_list_folder(path, dir_list_collect, &list) != 0) {
    dir_list_free(&list);
    return -1;
  }
  int rc = 0;
  for (size_t i = 0; i < list.count; ++i) {
    std::string child = std::string(path) + "/" + list.names[i];
    // A failed child does not stop its siblings from being removed, but the folder itself then
    // stays and the result is -1.
    if (tree_remove(child.c_str()) != 0) rc = -1;
  }
  dir_list_free(&list);
  if (rc != 0) return -1;
  return rmdir(path) == 0 ? 0 : -1;
}

int mkdir_parents(const char* path) {
  std::string p(path);
  // Starts at 1 to skip a leading "/". For "/a/b/c" this makes "/a" and "/a/b"; errors are ignored
  // because a parent usually exists, and the last mkdir shows whether the path works.
  for (size_t i = 1; i < p.size(); ++i)
    if (p[i] == '/') mkdir(p.substr(0, i).c_str(), 0777);
  if (mkdir(p.c_str(), 0777) == 0) return 0;
  struct stat st;
  return (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? 0 : -1;
}
