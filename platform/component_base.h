// The kit's component base: the name, the module handle the host passes in, the list of
// service factories, the configuration item, and the registration protocol. A component
// derives from it and answers its GUID and the create and destroy notifications.
#pragma once

#include <atomic>

#include "platform/dispatcher.h"
#include "platform/module_handle.h"
#include "platform/pointer_list.h"

// The host API the services were registered with; null before registration and after
// deregistration. Services use it to tell the host what they created.
Dispatchable* KitHostApi();
// The library's module handle as the kit first learned it (null until then).
HMODULE KitLibraryModule();

// The configuration item the kit registers beside the services: it only has a name.
class ConfigItem : public Dispatcher {
public:
    explicit ConfigItem(const char* name) : name_(name) {}
    bool Dispatch(int32_t message, void* answer, void** args, int32_t count) override;

private:
    const char* name_;
};

class ComponentBase : public Dispatcher {
public:
    explicit ComponentBase(const char* name);
    ~ComponentBase() override;

    const char* GetName() const { return name_; }
    // Stores the handle the host passed in; the kit keeps the first one as the library's.
    void SetModule(HMODULE module);
    HMODULE GetModule() const { return module_; }

    virtual KitGuid GetGuid() const = 0;
    virtual void OnCreate() {}
    virtual void OnDestroy() {}

    bool Dispatch(int32_t message, void* answer, void** args, int32_t count) override;

protected:
    void AddServiceFactory(Dispatcher* factory) { factories_.Add(factory); }

private:
    void RegisterServices(Dispatchable* api);
    void DeregisterServices(Dispatchable* api);

    const char* name_;
    HMODULE module_ = nullptr;
    PointerList<Dispatcher> factories_;
    ConfigItem configItem_;
};
