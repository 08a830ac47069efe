/*
 * Ties the shared plug-in instance's lifetime to the host's notifications.
 */
#include "host/host_component.h"

#include "host/plug_in.h"

HostComponent::HostComponent() : ComponentBase("Korvane Mirel") {
    AddServiceFactory(&factory_);
}

HostComponent::~HostComponent() = default;

void HostComponent::OnCreate() { CreatePlugIn(0); }

// Blocks until chunks in flight finish.
void HostComponent::OnDestroy() { ClosePlugIn(); }
