/*
 * Finds the driver library, opens it and fills a table of function pointers by export name.
 * DefaultPath only picks a path, and Load does the opening and resolving. The pointers in the
 * table are valid only while this object lives, since its destructor closes the library.
 */
#include "host/driver_library.h"

#include <dlfcn.h>
#include <unistd.h>
#include <zerin_rk27/version.h>

#include <climits>
#include <cstring>

namespace rk27host {
namespace {

constexpr const char* kLibraryName = "libZerin_RK27_Series.so";
// The name the runtime package installs.
const std::string kLibrarySoname =
    std::string(kLibraryName) + "." + std::to_string(RK27_VERSION_MAJOR);

template <typename Fn>
bool Resolve(void* handle, const char* name, Fn* fn, std::string* error) {
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) {
    *error = std::string("the driver does not export ") + name;
    return false;
  }
  static_assert(sizeof symbol == sizeof *fn, "function and object pointers differ in size");
  // Copying the bits avoids a direct cast from an object pointer to a function pointer, which C++
  // supports only conditionally; the assertion above keeps the copy within both objects.
  std::memcpy(fn, &symbol, sizeof *fn);
  return true;
}

}  // namespace

DriverLibrary::~DriverLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

std::string DriverLibrary::DefaultPath() {
  char exe[PATH_MAX];
  // readlink adds no terminating zero, so the string below is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return kLibraryName;
  const std::string path(exe, static_cast<size_t>(n));
  // Keeps the trailing slash, so /opt/app/host gives /opt/app/ and a file name can be appended
  // directly.
  const std::string dir = path.substr(0, path.rfind('/') + 1);
  // Beside the executable in a build tree; in the library folder of an installed tree, by the
  // name the runtime package installs (the unversioned link comes with the development files).
  for (const std::string& candidate :
       {dir + kLibraryName, dir + RK27HOST_BIN_TO_LIB + "/" + kLibrarySoname}) {
    if (access(candidate.c_str(), F_OK) == 0) return candidate;
  }
  return kLibrarySoname;  // wherever the dynamic loader finds it
}

bool DriverLibrary::Load(const std::string& path, std::string* error) {
  // RTLD_NOW makes unresolved functions fail here instead of at their first call, and RTLD_LOCAL
  // keeps the driver's symbols from resolving references in libraries loaded later.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    *error = std::string("cannot load the driver: ") + dlerror();
    return false;
  }
  // The chain stops at the first missing export, so error names that one and later pointers stay
  // null. The handle remains open until the destructor, so use Api() only after Load returns true.
  return Resolve(handle_, "SetComInfo", &api_.setComInfo, error) &&
         Resolve(handle_, "RegistCallBackFuncIntf", &api_.registCallBackFuncIntf, error) &&
         Resolve(handle_, "QueryFinishFlag", &api_.queryFinishFlag, error) &&
         Resolve(handle_, "FlashLocalRegister", &api_.flashLocalRegister, error) &&
         Resolve(handle_, "ComCommunication", &api_.comCommunication, error) &&
         Resolve(handle_, "DataCom", &api_.dataCom, error) &&
         Resolve(handle_, "AddListReadVar", &api_.addListReadVar, error) &&
         Resolve(handle_, "AddListWriteVar", &api_.addListWriteVar, error) &&
         Resolve(handle_, "AddListOnceReadVar", &api_.addListOnceReadVar, error) &&
         Resolve(handle_, "ReCreatReadVarList", &api_.reCreatReadVarList, error) &&
         Resolve(handle_, "GetRegisterData", &api_.getRegisterData, error) &&
         Resolve(handle_, "SetRegisterData", &api_.setRegisterData, error) &&
         Resolve(handle_, "PLCAddressChangeIntef", &api_.plcAddressChangeIntef, error);
}

}  // namespace rk27host
