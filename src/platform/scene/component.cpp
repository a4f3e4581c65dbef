/*
 * Connects a component to its object and, through it, to the scene that does the scheduling.
 * Enabling, routines and delayed calls are checked or packed here, then passed to the scene. Most
 * calls need object_ to be set; those that can run earlier test it first.
 */
#include "platform/scene/component.h"

#include "platform/debug/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace colony {

Component::~Component() = default;

Transform& Component::transform() const { return object_->transform(); }
Scene& Component::scene() const { return object_->scene(); }

bool Component::is_active_and_enabled() const { return enabled_ && object_ && object_->active_in_hierarchy(); }

std::string_view Component::type_name() const { return type_ ? std::string_view(type_->name) : "component"; }

void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Stored before the checks, so a change made while inactive or before awake is remembered though
  // the scene is not told.
  enabled_ = enabled;
  if (!object_ || !object_->active_in_hierarchy() || !awoken_) return;
  if (enabled)
    object_->scene().become_live(*this);
  else if (live_)
    object_->scene().become_dead(*this);
}

void Component::start_routine(Routine routine) {
  if (!object_ || !object_->active_in_hierarchy()) {
    // The routine is dropped, not postponed until activation.
    log::warning(std::string(type_name()) + " on " + (object_ ? object_->path() : std::string("?")) +
                 ": a routine cannot start while the object is inactive");
    return;
  }
  object_->scene().routines().start(std::move(routine), routines_, type_ ? type_->name.c_str() : "component");
}

void Component::invoke(std::string_view operation, float seconds, std::function<void()> call) {
  Scene::DeferredCall deferred;
  // The call carries a handle, not a pointer to this component.
  deferred.owner = handle();
  deferred.operation = std::string(operation);
  deferred.call = std::move(call);
  deferred.due = seconds;  // made absolute by add_deferred
  object_->scene().add_deferred(std::move(deferred));
}

}  // namespace colony

namespace colony {

void Component::invoke_method(std::string_view operation, float seconds, void (Component::*method)()) {
  Scene::DeferredCall deferred;
  deferred.owner = handle();
  deferred.operation = std::string(operation);
  // Stores the member pointer itself, so no std::function is built.
  deferred.method = method;
  deferred.due = seconds;  // made absolute by add_deferred
  object_->scene().add_deferred(std::move(deferred));
}

}  // namespace colony
