// The kit's service-factory template: makes services of type T on the host's request,
// tells the host which factory each belongs to, and keeps the list of what it made.
#pragma once

#include "platform/component_base.h"

template <typename T>
class ServiceFactory : public Dispatcher {
public:
    ServiceFactory(uint32_t type, const char* name) : type_(type), name_(name) {}
    // Releases the list only: services still in it belong to whoever holds them.
    ~ServiceFactory() override { services_.Clear(); }

    uint32_t GetServiceType() const { return type_; }
    const char* GetServiceName() const { return name_; }
    size_t ServiceCount() const { return services_.Count(); }

    T* NewService() {
        T* service = new T;
        services_.Add(service);
        return service;
    }

    // 1 when service was made here (it is then removed and destroyed), else 0.
    int32_t DeleteService(Dispatchable* service) {
        for (size_t i = 0; i < services_.Count(); ++i) {
            T* s = services_.At(i);
            if (static_cast<Dispatchable*>(s) == service) {
                services_.Remove(s);
                delete s;
                return 1;
            }
        }
        return 0;
    }

    bool Dispatch(int32_t message, void* answer, void** args, int32_t count) override {
        switch (message) {
        case FACTORY_GET_SERVICE_TYPE:
            KitAnswer(answer, type_);
            return true;
        case FACTORY_GET_SERVICE_NAME:
            KitAnswer(answer, name_);
            return true;
        case FACTORY_GET_GUID:
            KitAnswer(answer, KitGuid{});
            return true;
        case FACTORY_GET_INTERFACE: {
            // The global-lock flag (argument 0) changes nothing here.
            Dispatchable* service = NewService();
            Dispatchable* factory = this;
            void* notice[2] = {&service, &factory};
            KitSendInt(KitHostApi(), HOST_SERVICE_BELONGS_TO, notice, 2);
            KitAnswer(answer, service);
            return true;
        }
        case FACTORY_RELEASE_INTERFACE:
            KitAnswer(answer, DeleteService(KitArg<Dispatchable*>(args, count, 0)));
            return true;
        case FACTORY_GET_TEST_STRING:
            KitAnswer(answer, static_cast<const char*>(nullptr));
            return true;
        case FACTORY_SERVICE_NOTIFY:
            KitAnswer(answer, int32_t{0});
            return true;
        default:
            return false;
        }
    }

private:
    uint32_t type_;
    const char* name_;
    PointerList<T> services_;
};
