#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "services/hitchtrace/Platform/HitchtraceCapture.h"
#include "services/hitchtrace/Platform/HitchtraceConfig.h"
#include "services/hitchtrace/Platform/KernelTrace.h"
#include "services/hitchtrace/Platform/Queues.h"
#include "services/hitchtrace/Sources/NumberParsing.h"
#include "services/hitchtrace/Sources/Subcommands.h"
#include "services/hitchtrace/Sources/Usage.h"

namespace hitchtrace {

namespace {

void printUnableToAccess() {
  std::fprintf(stderr, "%sunable to access current configuration\n", kErrorTag);
}

// The configuration printed after a change, as "info" prints it.
void printCurrentConfiguration() { info_subcommand(0, nullptr); }

}  // namespace

int info_subcommand(int, char**) {
  hitchtrace_config* config = hitchtrace_config_create_with_current_state();
  if (!config) {
    printUnableToAccess();
    queues::finish(1);
  }
  std::printf("\n%s", hitchtrace_config_copy_description(config, 1).c_str());
  hitchtrace_config_free(config);
  return 0;
}

void enablement_subcommand(int argc, char**, bool enable) {
  if (argc > 1) print_usage();
  hitchtrace_config* config = hitchtrace_config_create_with_current_state();
  if (!config) {
    printUnableToAccess();
    queues::finish(255);
  }
  hitchtrace_enabled_set(config, enable);
  hitchtrace_config_apply(config, queues::main(), [enable](bool applied) {
    if (applied) {
      std::printf("hitchtrace has been %s\n", enable ? "enabled" : "disabled");
      queues::finish(0);
    }
    std::fprintf(stderr,
                 "%shitchtrace could not be %s (see syslogs from hitchtraced for details)\n",
                 kErrorTag, enable ? "enabled" : "disabled");
    queues::finish(255);
  });
  hitchtrace_config_free(config);
  queues::parkMainThread();
}

void reset_all_subcommand(int, char**) {
  hitchtrace_config* config = hitchtrace_config_create_with_default_config();
  hitchtrace_config_apply(config, queues::main(), [](bool applied) {
    if (applied) {
      std::printf("hitchtrace \033[1;32mhas been reset\033[0m to default configuration\n\n");
      printCurrentConfiguration();
      queues::finish(0);
    }
    std::fprintf(stderr,
                 "%shitchtrace has not been reset to default configuration (see syslogs from "
                 "hitchtraced for details)\n",
                 kErrorTag);
    queues::finish(1);
  });
  hitchtrace_config_free(config);
  queues::parkMainThread();
}

namespace {

// A sampling period: "disabled"/"off" is 0; else an unsigned number, 0 allowed.
struct PeriodSetting {
  const char* name;
  void (*set)(hitchtrace_config*, uint64_t);
  void (*reset)(hitchtrace_config*);
  uint64_t (*minimum)();
};

const PeriodSetting kPeriods[] = {
    {"oncore-sampling-period", hitchtrace_oncore_sampling_period_set,
     hitchtrace_oncore_sampling_period_reset, hitchtrace_min_oncore_sampling_period_allowed},
    {"full-system-sampling-period", hitchtrace_full_sampling_period_set,
     hitchtrace_full_sampling_period_reset, hitchtrace_min_full_sampling_period_allowed},
};

bool filterEmpty(const hitchtrace_config* config) {
  for (uint8_t byte : config->kdbg_filter) {
    if (byte != 0) return false;
  }
  return true;
}

}  // namespace

void set_setting_subcommand(int argc, char** argv, bool resetMode) {
  if (argc < 2) print_usage();
  if (!resetMode && argc < 3) print_usage();
  if (argc > (resetMode ? 2 : 3)) print_usage();
  const std::string name = argv[1];
  std::string value = resetMode ? "reset" : argv[2];
  const bool isReset = value == "reset";
  const bool isDisabling = value == "disabled" || value == "off";

  hitchtrace_config* config = hitchtrace_config_create_with_current_state();
  if (!config) {
    printUnableToAccess();
    queues::finish(255);
  }
  if (config->origin == kOriginProfile) {
    hitchtrace_config_free(config);
    std::fprintf(stderr, "%sunable to set configuration due to profile installed", kErrorTag);
    queues::finish(255);
  }

  const PeriodSetting* period = nullptr;
  for (const PeriodSetting& p : kPeriods) {
    if (name == p.name) period = &p;
  }

  if (name == "buffer-size") {
    if (isReset) {
      hitchtrace_buffer_size_reset(config);
    } else {
      auto size = parseUnsigned(value);
      if (!size || *size == 0) {
        std::fprintf(stderr, "%sBad buffer-size: %s\n", kErrorTag, value.c_str());
        queues::finish(64);
      }
      hitchtrace_buffer_size_set(config, *size);
    }
  } else if (period) {
    if (isReset) {
      period->reset(config);
    } else if (isDisabling) {
      period->set(config, 0);
    } else {
      auto ns = parseUnsigned(value);
      if (!ns) {
        std::fprintf(stderr, "%sBad %s: %s\n", kErrorTag, period->name, value.c_str());
        queues::finish(64);
      }
      if (*ns != 0 && *ns < period->minimum()) {
        std::fprintf(stderr, "%s%s can only be >= %llu\n", kErrorTag, period->name,
                     static_cast<unsigned long long>(period->minimum()));
        queues::finish(22);
      }
      period->set(config, *ns);
    }
  } else if (name == "kerntrace-filter-descriptor") {
    if (isReset) {
      hitchtrace_kdbg_filter_reset(config);
    } else {
      bool removing = false;
      std::string descriptor = value;
      if (value.rfind("add:", 0) == 0) {
        descriptor = value.substr(4);
      } else if (value.rfind("remove:", 0) == 0) {
        descriptor = value.substr(7);
        removing = true;
      } else {
        hitchtrace_kdbg_filter_clear(config);
      }
      std::vector<uint8_t> bitmap(kerntrace::kFilterBytes, 0);
      if (kerntrace::trace_parse_filter(descriptor.c_str(), bitmap.data()) != 0) {
        std::fprintf(stderr, "%sbad kerntrace-filter-descriptor '%s' (see syslogs for details)\n",
                     kErrorTag, descriptor.c_str());
        queues::finish(22);
      }
      for (uint32_t cls = 0; cls < 256; ++cls) {
        for (uint32_t sub = 0; sub < 256; ++sub) {
          const uint32_t bit = cls * 256 + sub;
          if ((bitmap[bit / 8] >> (bit % 8)) & 1u)
            hitchtrace_kdbg_filter_subclass_set(config, cls, sub, !removing);
        }
      }
      if (filterEmpty(config)) {
        if (removing) {
          std::fprintf(stderr,
                       "%sUnable to remove kerntrace-filter-descriptor '%s' (results in nothing "
                       "enabled)\n",
                       kErrorTag, descriptor.c_str());
        } else {
          std::fprintf(stderr, "%sbad kerntrace-filter-descriptor '%s' (nothing enabled)\n",
                       kErrorTag, descriptor.c_str());
        }
        queues::finish(22);
      }
      value = hitchtrace_kdbg_filter_copy_description(config);
    }
  } else {
    std::fprintf(stderr, resetMode ? "%sBad reset command '%s'\n" : "%sBad set command '%s'\n",
                 kErrorTag, name.c_str());
    queues::finish(255);
  }

  hitchtrace_config_apply(config, queues::main(), [name, value, isReset, isDisabling](bool ok) {
    if (ok) {
      if (isReset) {
        std::printf("hitchtrace \033[1;93m%s\033[0m \033[1;32mhas been reset\033[0m to default "
                    "configuration\n\n",
                    name.c_str());
      } else if (isDisabling) {
        std::printf("hitchtrace \033[1;93m%s\033[0m \033[1;32mhas been disabled\033[0m\n\n",
                    name.c_str());
      } else {
        std::printf("hitchtrace \033[1;93m%s\033[0m \033[1;32mhas been set\033[0m to "
                    "\033[1;93m%s\033[0m\n\n",
                    name.c_str(), value.c_str());
      }
      printCurrentConfiguration();
      queues::finish(0);
    }
    if (isReset) {
      std::fprintf(stderr,
                   "%s\033[1;31munable\033[0m to reset hitchtrace \033[1;93m%s\033[0m (see syslogs "
                   "from hitchtraced for details)\n",
                   kErrorTag, name.c_str());
    } else if (isDisabling) {
      std::fprintf(stderr,
                   "%s\033[1;31munable\033[0m to disable hitchtrace \033[1;93m%s\033[0m (see "
                   "syslogs from hitchtraced for details)\n",
                   kErrorTag, name.c_str());
    } else {
      std::fprintf(stderr,
                   "%s\033[1;31munable\033[0m to set hitchtrace \033[1;93m%s\033[0m to "
                   "\033[1;93m%s\033[0m (see syslogs from hitchtraced for details)\n",
                   kErrorTag, name.c_str(), value.c_str());
    }
    queues::finish(1);
  });
  hitchtrace_config_free(config);
  queues::parkMainThread();
}

namespace {

// The text form of a UUID: 8-4-4-4-12 hexadecimal digits.
bool validUUID(const std::string& text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

}  // namespace

int test_symbolicate_subcommand(int argc, char** argv) {
  if (argc != 6) print_usage();
  std::string uuid = argv[1];
  auto pid = parseInt32(argv[2]);
  auto address = parseUnsigned(argv[3]);
  auto leaf = parseInt32(argv[4]);
  auto option = parseInt32(argv[5]);
  if (!validUUID(uuid) || !pid || !address || !leaf || !option) print_usage();

  hitchtrace_symbolicator* symbolicator = hitchtrace_symbolicator_create();
  uint64_t lookup = *address;
  if (*leaf != 0) {
    std::printf("Symbolicating leaf address %#llx...\n", static_cast<unsigned long long>(*address));
  } else {
    std::printf("Symbolicating non-leaf address %#llx...\n",
                static_cast<unsigned long long>(*address));
    // A return address points behind its call.
    lookup = saturatingSub(lookup, 1);
  }
  std::string error;
  auto data = hitchtrace_symbolicator_copy_symbol_data_using_uuid_pid_path(
      symbolicator, *option != 0, uuid, *pid, nullptr, 0, &lookup, 1, &error);
  if (!data) {
    std::fprintf(stderr, "%ssymbol lookup failed: %s\n", kErrorTag, error.c_str());
    hitchtrace_symbolicator_destroy(symbolicator);
    queues::finish(1);
  }
  auto reply = nlohmann::json::parse(*data, nullptr, false);
  if (reply.is_discarded()) {
    std::fprintf(stderr, "%scould not deserialize reply dictionary: %s\n", kErrorTag,
                 "the reply is not a property list");
    hitchtrace_symbolicator_destroy(symbolicator);
    queues::finish(1);
  }
  std::printf("%s\n", reply.dump(4).c_str());
  hitchtrace_symbolicator_destroy(symbolicator);
  return 0;
}

int reboot_subcommand(int argc, char** argv) {
  if (argc > 2) print_usage();
  if (argc < 2) {
    std::printf("hitchtraced relaunched with following configuration:\n\n");
    printCurrentConfiguration();
    return 0;
  }
  // kill() treats 0 and negative pids as process groups or every process.
  auto pid = parseInt32(argv[1]);
  if (!pid || *pid <= 0) print_usage();
  int pidfd = int(syscall(SYS_pidfd_open, *pid, 0));
  if (pidfd < 0) {
    std::fprintf(stderr, "%scannot watch hitchtraced [%d]: %s\n", kErrorTag, *pid,
                 std::strerror(errno));
    queues::finish(1);
  }
  if (syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0) != 0) {
    std::fprintf(stderr, "%scannot signal hitchtraced [%d]: %s\n", kErrorTag, *pid,
                 std::strerror(errno));
    queues::finish(1);
  }
  const int target = *pid;
  queues::global().async([pidfd, target] {
    struct pollfd fd = {pidfd, POLLIN, 0};
    while (poll(&fd, 1, -1) < 0 && errno == EINTR) {
    }
    queues::main().async([target] {
      std::printf("\033[1;31mKilled\033[0m hitchtraced [%d]\n", target);
      std::printf("hitchtraced relaunched with following configuration:\n\n");
      printCurrentConfiguration();
      queues::finish(0);
    });
  });
  queues::parkMainThread();
}

}  // namespace hitchtrace
