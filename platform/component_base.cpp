/*
 * Answers the host's messages to a component and announces the component's services to the host.
 * Dispatch unpacks a message and calls the matching method; registering publishes the host
 * pointer, then sends the factories and the config item, and deregistering withdraws them before
 * giving the pointer up. The host pointer and library module are process-wide atomics shared by
 * all components.
 */
#include "platform/component_base.h"

namespace {

std::atomic<Dispatchable*> hostApi{nullptr};
std::atomic<HMODULE> libraryModule{nullptr};

void SendOne(Dispatchable* api, int32_t message, Dispatchable* object) {
    // Arguments travel as pointers to their values. This one points at a local parameter, so it is
    // valid only during the call.
    void* args[1] = {&object};
    KitSendInt(api, message, args, 1);
}

}  // namespace

Dispatchable* KitHostApi() { return hostApi.load(std::memory_order_acquire); }

HMODULE KitLibraryModule() { return libraryModule.load(std::memory_order_acquire); }

bool ConfigItem::Dispatch(int32_t message, void* answer, void**, int32_t) {
    // Any other message returns false and leaves answer untouched.
    if (message == CONFIG_ITEM_GET_NAME) {
        KitAnswer(answer, name_);
        return true;
    }
    return false;
}

ComponentBase::ComponentBase(const char* name) : name_(name), configItem_(name) {}

ComponentBase::~ComponentBase() = default;

void ComponentBase::SetModule(HMODULE module) {
    module_ = module;
    HMODULE none = nullptr;
    // Only the first module set is kept for the whole library; later calls change just their own
    // module_.
    libraryModule.compare_exchange_strong(none, module, std::memory_order_acq_rel);
}

void ComponentBase::RegisterServices(Dispatchable* api) {
    // Stored before anything is sent, so code that runs during registration already gets the
    // pointer from KitHostApi.
    hostApi.store(api, std::memory_order_release);
    for (size_t i = 0; i < factories_.Count(); ++i) {
        SendOne(api, HOST_REGISTER_SERVICE, factories_.At(i));
    }
    SendOne(api, HOST_REGISTER_CONFIG_ITEM, &configItem_);
}

void ComponentBase::DeregisterServices(Dispatchable* api) {
    for (size_t i = 0; i < factories_.Count(); ++i) {
        SendOne(api, HOST_DEREGISTER_SERVICE, factories_.At(i));
    }
    SendOne(api, HOST_DEREGISTER_CONFIG_ITEM, &configItem_);
    Dispatchable* expected = api;
    // Clears the pointer only if it is still this api, so one stored since by another registration
    // survives.
    hostApi.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

bool ComponentBase::Dispatch(int32_t message, void* answer, void** args, int32_t count) {
    switch (message) {
    case COMPONENT_GET_NAME:
        KitAnswer(answer, name_);
        return true;
    case COMPONENT_GET_GUID:
        KitAnswer(answer, GetGuid());
        return true;
    case COMPONENT_REGISTER_SERVICES:
        RegisterServices(KitArg<Dispatchable*>(args, count, 0));
        KitAnswer(answer, int32_t{1});
        return true;
    case COMPONENT_DEREGISTER_SERVICES:
        DeregisterServices(KitArg<Dispatchable*>(args, count, 0));
        KitAnswer(answer, int32_t{1});
        return true;
    case COMPONENT_ON_CREATE:
        OnCreate();
        KitAnswer(answer, int32_t{0});
        return true;
    case COMPONENT_ON_DESTROY:
        OnDestroy();
        KitAnswer(answer, int32_t{0});
        return true;
    default:
        return false;
    }
}
