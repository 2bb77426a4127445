// The driver library, loaded at run time as the HMI runtime loads it, with its exports.
#ifndef RK27POLL_DRIVER_BINDING_H
#define RK27POLL_DRIVER_BINDING_H

#include <string>

#include "driver/records.h"

namespace rk27poll {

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

class DriverBinding {
 public:
  DriverBinding() = default;
  ~DriverBinding();  // unloads the library, which destroys the driver's instance
  DriverBinding(const DriverBinding&) = delete;
  DriverBinding& operator=(const DriverBinding&) = delete;

  // The library built beside this executable, else the installed one by its SONAME.
  static std::string DefaultPath();

  bool Load(const std::string& path, std::string* error);
  const DriverApi& Api() const { return api_; }

 private:
  void* handle_ = nullptr;
  DriverApi api_;
};

}  // namespace rk27poll

#endif
