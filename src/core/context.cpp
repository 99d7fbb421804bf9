#include "core/context.h"

#include <pthread.h>

#include <stdexcept>
#include <string>

namespace velmora {

ConfigContext build_config_context(const AssetTable& assets, std::span<const unsigned char> window_icon) {
    if (!assets.find(config::kStartPageKey)) {
        throw std::runtime_error(std::string("the built-in asset table has no ") + config::kStartPageKey);
    }
    if (window_icon.size() != config::kWindowIconBytes) {
        throw std::runtime_error("the window icon holds " + std::to_string(window_icon.size()) + " bytes instead of " +
                                 std::to_string(config::kWindowIconBytes));
    }
    if (std::size(ops::kOperations) == 0) throw std::runtime_error("the permission set is empty");
    return ConfigContext{
        &assets,
        ops::kOperations,
        window_icon.first<config::kWindowIconBytes>(),
    };
}

namespace {

void* run_work(void* arg) {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
}

}  // namespace

bool run_on_startup_thread(std::size_t stack_size, const std::function<void()>& work) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_t thread;
    const bool started = pthread_attr_setstacksize(&attr, stack_size) == 0 &&
                         pthread_create(&thread, &attr, run_work, const_cast<std::function<void()>*>(&work)) == 0;
    pthread_attr_destroy(&attr);
    if (!started) return false;
    pthread_join(thread, nullptr);
    return true;
}

}  // namespace velmora
