// The driver library as a host loads it: dlopen, then every export resolved by name with the
// header's prototypes, and dlclose on Unload.
#ifndef ZERIN_RK27_TESTS_LOADED_DRIVER_H
#define ZERIN_RK27_TESTS_LOADED_DRIVER_H

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zerin_rk27/records.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace rk27::test {

// Opens a driver library at run time and holds its functions as typed pointers that tests call
// through. Load opens the file and passes the members of the table to Resolve, which looks them up
// by name, and Unload closes the handle and empties the table. A pointer is usable only between a
// successful Load and the next Unload, which the destructor also runs. Unload comes before a
// second Load, since Load replaces the stored handle.
struct DriverExports {
  // The types come from the header's declarations, so a changed prototype changes the pointer type
  // too. decltype does not evaluate its operand, so naming the functions here does not require
  // linking them.
  decltype(&::SetComInfo) SetComInfo = nullptr;
  decltype(&::RegistCallBackFuncIntf) RegistCallBackFuncIntf = nullptr;
  decltype(&::QueryFinishFlag) QueryFinishFlag = nullptr;
  decltype(&::FlashLocalRegister) FlashLocalRegister = nullptr;
  decltype(&::ComCommunication) ComCommunication = nullptr;
  decltype(&::DataCom) DataCom = nullptr;
  decltype(&::AddListReadVar) AddListReadVar = nullptr;
  decltype(&::AddListWriteVar) AddListWriteVar = nullptr;
  decltype(&::AddListOnceReadVar) AddListOnceReadVar = nullptr;
  decltype(&::ReCreatReadVarList) ReCreatReadVarList = nullptr;
  decltype(&::GetRegisterData) GetRegisterData = nullptr;
  decltype(&::SetRegisterData) SetRegisterData = nullptr;
  decltype(&::PLCAddressChangeIntef) PLCAddressChangeIntef = nullptr;
};

template <typename Function>
bool Resolve(void* handle, const char* name, Function& function) {
  // Function is deduced from the table member passed in, so the cast matches that member's
  // prototype.
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (!function) ADD_FAILURE() << name << ": " << dlerror();
  return function != nullptr;
}

// True while the library file at `path` is mapped into the process, whoever loaded it.
inline bool IsLoaded(const std::string& path) {
  // RTLD_NOLOAD finds a library already in memory without loading it, but still adds a reference
  // on success, which the dlclose below gives back.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

class LoadedDriver {
 public:
  LoadedDriver() = default;
  LoadedDriver(const LoadedDriver&) = delete;
  LoadedDriver& operator=(const LoadedDriver&) = delete;
  ~LoadedDriver() { Unload(); }

  // Loads the library at `path` and resolves every export; records a failure when either fails.
  bool Load(const std::string& path) {
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call; RTLD_LOCAL keeps
    // the library's symbols out of lookups by libraries loaded afterwards.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      ADD_FAILURE() << dlerror();
      return false;
    }
    DriverExports& e = exports;
    // Filling an array runs all the lookups before the verdict, so one run reports all the missing
    // names; a chain of && would stop at the first.
    const bool resolved[] = {Resolve(handle_, "SetComInfo", e.SetComInfo),
                             Resolve(handle_, "RegistCallBackFuncIntf", e.RegistCallBackFuncIntf),
                             Resolve(handle_, "QueryFinishFlag", e.QueryFinishFlag),
                             Resolve(handle_, "FlashLocalRegister", e.FlashLocalRegister),
                             Resolve(handle_, "ComCommunication", e.ComCommunication),
                             Resolve(handle_, "DataCom", e.DataCom),
                             Resolve(handle_, "AddListReadVar", e.AddListReadVar),
                             Resolve(handle_, "AddListWriteVar", e.AddListWriteVar),
                             Resolve(handle_, "AddListOnceReadVar", e.AddListOnceReadVar),
                             Resolve(handle_, "ReCreatReadVarList", e.ReCreatReadVarList),
                             Resolve(handle_, "GetRegisterData", e.GetRegisterData),
                             Resolve(handle_, "SetRegisterData", e.SetRegisterData),
                             Resolve(handle_, "PLCAddressChangeIntef", e.PLCAddressChangeIntef)};
    return std::all_of(std::begin(resolved), std::end(resolved), [](bool ok) { return ok; });
  }

  void Unload() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
    // Pointers into an unmapped library would dangle, so they go back to null with the handle.
    exports = {};
  }

  void* Handle() const { return handle_; }

  DriverExports exports;

 private:
  void* handle_ = nullptr;
};

}  // namespace rk27::test

#endif
