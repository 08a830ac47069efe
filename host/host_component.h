// The library's one component: it registers its converter factory with the host, and
// creates and closes the plug-in object on the host's notifications.
#pragma once

#include "host/converter_factory.h"
#include "platform/component_base.h"

// {42A21E13-819F-40D6-B9B2-38A4E47A3DC3}
constexpr KitGuid COMPONENT_GUID = {
    0x42A21E13, 0x819F, 0x40D6, {0xB9, 0xB2, 0x38, 0xA4, 0xE4, 0x7A, 0x3D, 0xC3}};

class HostComponent : public ComponentBase {
public:
    HostComponent();
    ~HostComponent() override;

    KitGuid GetGuid() const override { return COMPONENT_GUID; }
    // Host thread: the plug-in object, the update check and the editor come into being.
    void OnCreate() override;
    void OnDestroy() override;

    ConverterFactory& GetFactory() { return factory_; }

private:
    ConverterFactory factory_;
};
