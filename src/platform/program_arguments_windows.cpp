#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/program_arguments.h"
#include "platform/wide_text_windows.h"

namespace platform {
namespace {

// The array that CommandLineToArgvW hands out, given back with LocalFree.
class WideArguments {
 public:
  WideArguments() : values_(CommandLineToArgvW(GetCommandLineW(), &count_)) {}
  ~WideArguments() {
    if (values_ != nullptr) LocalFree(values_);
  }
  WideArguments(const WideArguments&) = delete;
  WideArguments& operator=(const WideArguments&) = delete;

  int count() const { return values_ != nullptr ? count_ : 0; }
  const wchar_t* operator[](int index) const { return values_[index]; }

 private:
  int count_ = 0;
  wchar_t** values_;
};

}  // namespace

// Where the system cannot split the command line (it is out of memory), main's own arguments are
// the best there is.
ProgramArguments::ProgramArguments(int count, char** values) : count_(count), values_(values) {
  WideArguments wide;
  if (wide.count() == 0) return;
  for (int i = 0; i < wide.count(); ++i) texts_.push_back(utf8FromWide(wide[i]));
  for (const std::string& text : texts_) pointers_.push_back(text.c_str());
  pointers_.push_back(nullptr);
  count_ = wide.count();
  values_ = pointers_.data();
}

}  // namespace platform
