// The driver library, loaded at run time with dlopen as the HMI runtime loads it, and its
// thirteen exports. Unloading it destroys the driver's instance.
#ifndef RK27HOST_DRIVER_LIBRARY_H
#define RK27HOST_DRIVER_LIBRARY_H

#include <zerin_rk27/records.h>

#include <string>

namespace rk27host {

struct DriverApi {
  decltype(&::SetComInfo) setComInfo = nullptr;
  decltype(&::RegistCallBackFuncIntf) registCallBackFuncIntf = nullptr;
  decltype(&::QueryFinishFlag) queryFinishFlag = nullptr;
  decltype(&::FlashLocalRegister) flashLocalRegister = nullptr;
  decltype(&::ComCommunication) comCommunication = nullptr;
  decltype(&::DataCom) dataCom = nullptr;
  decltype(&::AddListReadVar) addListReadVar = nullptr;
  decltype(&::AddListWriteVar) addListWriteVar = nullptr;
  decltype(&::AddListOnceReadVar) addListOnceReadVar = nullptr;
  decltype(&::ReCreatReadVarList) reCreatReadVarList = nullptr;
  decltype(&::GetRegisterData) getRegisterData = nullptr;
  decltype(&::SetRegisterData) setRegisterData = nullptr;
  decltype(&::PLCAddressChangeIntef) plcAddressChangeIntef = nullptr;
};

class DriverLibrary {
 public:
  DriverLibrary() = default;
  ~DriverLibrary();
  DriverLibrary(const DriverLibrary&) = delete;
  DriverLibrary& operator=(const DriverLibrary&) = delete;

  // libZerin_RK27_Series.so beside the running executable, else libZerin_RK27_Series.so.1 in the
  // library folder of the tree it is installed in, else that name for the dynamic loader.
  static std::string DefaultPath();

  // Loads the library and resolves every export; false with the reason (the dlerror text or
  // the export that is missing).
  bool Load(const std::string& path, std::string* error);
  const DriverApi& Api() const { return api_; }

 private:
  void* handle_ = nullptr;
  DriverApi api_;
};

}  // namespace rk27host

#endif
