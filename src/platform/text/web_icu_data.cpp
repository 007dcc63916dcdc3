#include "platform/text/web_icu_data.h"

#include <unicode/udata.h>
#include <unicode/uclean.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace ame {

bool LoadIcuData(const std::string& path, std::string* error) {
  // ICU keeps pointing into the bytes for as long as the game runs.
  static std::vector<char>* data = nullptr;
  if (data != nullptr) return true;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read ICU's data " + path;
    return false;
  }
  auto* bytes = new std::vector<char>(std::istreambuf_iterator<char>(in), {});
  UErrorCode status = U_ZERO_ERROR;
  udata_setCommonData(bytes->data(), &status);
  if (U_FAILURE(status)) {
    *error = std::string("ICU refused its data ") + path + ": " + u_errorName(status);
    delete bytes;
    return false;
  }
  // Nothing but the common data: no file lookups for missing items.
  udata_setFileAccess(UDATA_ONLY_PACKAGES, &status);
  data = bytes;
  return true;
}

}  // namespace ame
