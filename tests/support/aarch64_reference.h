// Translated code bit for bit against its reference form built for AArch64
// (trx_aarch64_reference in tests/CMakeLists.txt) and run under qemu-aarch64.
// The reference reads one case a line ("<name> <hex word>...", after any
// "mem <hex offset> <hex word>..." lines of image memory) and writes one line
// of hex result words per case; each case's host side gives its own words,
// compared word for word.
//
//   Aarch64Reference ref(kMotionRef);  // the path its define names, or null
//   if (const char* why = ref.missing()) GTEST_SKIP() << why;
//   ref.add_floats(Aarch64Reference::line("value", in), [&] { return words(); });
//   ref.check();
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

class Aarch64Reference {
 public:
  // The host side's result words. A word marked exact compares bit for bit;
  // any other is a float whose NaNs all match (x86 and AArch64 differ in
  // the NaN an operation makes or keeps).
  struct Result {
    std::vector<uint32_t> words;
    std::vector<bool> exact;  // one per word (a word without one is exact)

    static Result floats(std::vector<uint32_t> w) {
      const size_t n = w.size();
      return {std::move(w), std::vector<bool>(n, false)};
    }
    static Result ints(std::vector<uint32_t> w) {
      const size_t n = w.size();
      return {std::move(w), std::vector<bool>(n, true)};
    }
    void push(uint32_t word, bool is_exact) {
      words.push_back(word);
      exact.push_back(is_exact);
    }
  };

  // `program`: the built reference, null where it was not configured (no
  // AArch64 compiler or qemu); `qemu` likewise.
#ifdef TRX_QEMU_AARCH64
  explicit Aarch64Reference(const char* program, const char* qemu = TRX_QEMU_AARCH64)
#else
  explicit Aarch64Reference(const char* program, const char* qemu = nullptr)
#endif
      : program_(program), qemu_(qemu) {
  }

  // Why the comparison cannot run, or null.
  const char* missing() const {
    if (program_ == nullptr) return "no AArch64 reference (aarch64-linux-gnu-gcc or qemu-aarch64 missing)";
    if (qemu_ == nullptr) return "no qemu-aarch64";
    return nullptr;
  }

  // "<name> <w> <w> ...", the words in hex.
  static std::string line(const std::string& name, const std::vector<uint32_t>& words) {
    std::ostringstream os;
    os << name << std::hex;
    for (uint32_t w : words) os << ' ' << w;
    return os.str();
  }

  // Image words the reference reads at `offset` (sent before the cases).
  void memory(uint64_t offset, const std::vector<uint32_t>& words) {
    std::ostringstream os;
    os << std::hex << offset;
    memory_.push_back(line("mem " + os.str(), words));
  }

  void add(std::string line, std::function<Result()> run) { cases_.push_back({std::move(line), std::move(run)}); }
  void add_floats(std::string line, std::function<std::vector<uint32_t>()> run) {
    add(std::move(line), [run = std::move(run)] { return Result::floats(run()); });
  }
  void add_ints(std::string line, std::function<std::vector<uint32_t>()> run) {
    add(std::move(line), [run = std::move(run)] { return Result::ints(run()); });
  }
  size_t size() const { return cases_.size(); }

  // Whether two words match, `exact` or as floats.
  static bool same_word(uint32_t got, uint32_t want, bool exact) {
    return got == want || (!exact && is_nan(got) && is_nan(want));
  }
  // Where the host's words differ from the reference's, or "" where they
  // match: the first word that differs, with both, and both lists.
  static std::string difference(const Result& got, const std::vector<uint32_t>& want) {
    std::ostringstream os;
    os << std::hex;
    if (got.words.size() != want.size()) {
      os << std::dec << got.words.size() << " result words against the reference's " << want.size() << std::hex;
    } else {
      size_t k = 0;
      while (k < want.size() && same_word(got.words[k], want[k], k >= got.exact.size() || got.exact[k])) ++k;
      if (k == want.size()) return "";
      os << "word " << std::dec << k << std::hex << ": " << got.words[k] << " against the reference's " << want[k];
    }
    os << "\n  got: ";
    for (uint32_t w : got.words) os << ' ' << w;
    os << "\n  ref: ";
    for (uint32_t w : want) os << ' ' << w;
    return os.str();
  }

  // Runs the reference once on every case and compares each case's words:
  // a failure for each case that differs (the first `report_each` of each
  // name in full), and one counting them.
  void check(int report_each = 3) {
    if (run()) compare(report_each);
  }

 private:
  struct Case {
    std::string line;
    std::function<Result()> run;
  };

  // Runs the reference and keeps its lines (a failure where it does not
  // run or answers too few).
  bool run() {
    std::string dir = ::testing::TempDir() + "aarch64_ref_XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
      ADD_FAILURE() << "no temporary folder " << dir;
      return false;
    }
    const std::string in_path = dir + "/in.txt", out_path = dir + "/out.txt";
    {
      std::ofstream in(in_path);
      for (const std::string& m : memory_) in << m << '\n';
      for (const Case& c : cases_) in << c.line << '\n';
    }
    const std::string cmd = std::string(qemu_) + " " + program_ + " < " + in_path + " > " + out_path;
    const int status = std::system(cmd.c_str());
    reference_.clear();
    std::ifstream out(out_path);
    for (std::string text; std::getline(out, text);) reference_.push_back(text);
    std::remove(in_path.c_str());
    std::remove(out_path.c_str());
    rmdir(dir.c_str());
    if (status != 0 || reference_.size() != cases_.size()) {
      ADD_FAILURE() << cmd << ": status " << status << ", " << reference_.size() << " answers to " << cases_.size()
                    << " cases";
      return false;
    }
    return true;
  }

  void compare(int report_each) {
    std::map<std::string, int> failures;
    int total = 0;
    for (size_t i = 0; i < cases_.size(); ++i) {
      const Case& c = cases_[i];
      std::vector<uint32_t> want;
      std::string diff;
      if (words_of(reference_[i], want))
        diff = difference(c.run(), want);
      else
        diff = "the reference answered \"" + reference_[i] + "\"";
      if (diff.empty()) continue;
      ++total;
      if (failures[c.line.substr(0, c.line.find(' '))]++ < report_each) ADD_FAILURE() << c.line << "\n  " << diff;
    }
    EXPECT_EQ(total, 0) << total << " of " << cases_.size() << " cases differ from the AArch64 reference";
  }

  // The hex words of a line, false where it holds something else.
  static bool words_of(const std::string& text, std::vector<uint32_t>& words) {
    std::istringstream ls(text);
    for (std::string t; ls >> t;) {
      char* end = nullptr;
      const unsigned long w = std::strtoul(t.c_str(), &end, 16);
      if (*end != '\0' || t.size() > 8) return false;
      words.push_back(static_cast<uint32_t>(w));
    }
    return true;
  }
  static bool is_nan(uint32_t w) { return (w & 0x7f800000u) == 0x7f800000u && (w & 0x7fffffu) != 0; }

  const char* program_;
  const char* qemu_;
  std::vector<std::string> memory_;
  std::vector<Case> cases_;
  std::vector<std::string> reference_;  // the reference's lines
};
