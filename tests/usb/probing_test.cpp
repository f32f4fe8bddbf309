// Probing inside the test process, against devices hosted by the in-process bench.

#include "bench_fixture.h"
#include "captured_streams.h"
#include "dfu_interface.h"
#include "engine.h"
#include "engine_entry.h"
#include "options.h"
#include "probing.h"
#include "process_context.h"
#include "quirks.h"
#include "usb_resources.h"

#include <gtest/gtest.h>

#include <span>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <libusb.h>

using namespace vornix;

namespace {

class Probing : public emulated_usb_test {
protected:
    void SetUp() override
    {
        // Settings belong to the process, not to a test; probe() reads its filters from them, so
        // what an earlier test's enter() left there must not narrow this one's scan.
        reset_process_settings();
        bench();  // an empty bus unless a test plugs devices
    }

    void TearDown() override
    {
        // The order matters: the records hold device references, which must be dropped while their
        // libusb context still exists. Clearing an empty list and resetting an empty context do
        // nothing, so a test may also call TearDown itself.
        probed_.clear();
        context_.reset();
        emulated_usb_test::TearDown();
    }

    // Creates the context on first use and keeps it until TearDown, so that a test can still set
    // LIBUSB_DEBUG in its first lines and have the new context read it. Repeated probes in one
    // test share this context.
    libusb_context* context()
    {
        if (!context_) {
            libusb_context* created = nullptr;
            EXPECT_EQ(libusb_init(&created), 0);
            context_.reset(created);
        }
        return context_.get();
    }

    // Returns pointers into probed_ for the whole list, including records of earlier calls. A
    // further call may make the vector reallocate, and clearing it destroys the records, so
    // pointers from before either must not be used afterwards.
    std::vector<const dfu_interface*> probe()
    {
        probe_usb_devices(context(), this_process().filters, probed_);
        std::vector<const dfu_interface*> records;
        for (const dfu_interface& record : probed_)
            records.push_back(&record);
        return records;
    }

    // settings_of_one_interface over the probed list from record onward.
    bool shares_from(const dfu_interface* record) const
    {
        const std::span<const dfu_interface> all(probed_);
        return settings_of_one_interface(all.subspan(static_cast<std::size_t>(record - all.data())));
    }

    // libusb names every device reference and handle still held when a context ends,
    // at warning level; the level is read when a context starts.
    static void report_leftovers_of_new_contexts() { setenv("LIBUSB_DEBUG", "2", 1); }
    // Matches fragments of libusb's own wording, one for device references and one for open
    // handles. It can find something only if the level was raised before the context in question
    // started.
    static bool names_leftovers(const std::string& err)
    {
        return err.find("still referenced") != std::string::npos ||
               err.find("left some devices open") != std::string::npos;
    }

    std::vector<dfu_interface> probed_;

private:
    usb_context context_;
};

// A device with two alternate settings yields two records on one interface. Both refer to the same
// libusb device, and probing leaves handle null and memory_layout empty.
TEST_F(Probing, RecordHoldsTheDevicesDescriptorsAndTexts)
{
    add_device("tessaro,serial=TS0001,mps0=64,attributes=11,detach-timeout=255,transfer=2048");
    const std::vector<const dfu_interface*> records = probe();
    ASSERT_EQ(records.size(), 2u);

    const dfu_interface& first = *records[0];
    EXPECT_EQ(first.functional_descriptor.bLength, 9);
    EXPECT_EQ(first.functional_descriptor.bDescriptorType, 0x21);
    EXPECT_EQ(first.functional_descriptor.bmAttributes, 11);
    EXPECT_EQ(first.functional_descriptor.wDetachTimeOut, 255);
    EXPECT_EQ(first.functional_descriptor.wTransferSize, 2048);
    EXPECT_EQ(first.functional_descriptor.bcdDFUVersion, 0x011A);
    EXPECT_EQ(first.quirk_flags, 0);
    EXPECT_EQ(first.bus_number, 1);
    EXPECT_EQ(first.device_address, 2);
    EXPECT_EQ(first.vendor_id, 0x0483);
    EXPECT_EQ(first.product_id, 0xDF11);
    EXPECT_EQ(first.device_release, 0x2200);
    EXPECT_EQ(first.config_value, 1);
    EXPECT_EQ(first.interface_number, 0);
    EXPECT_EQ(first.alt_setting, 0);
    // Flags are compared as a whole, so an additional bit would fail the test as well as a lacking
    // one.
    EXPECT_EQ(first.flags, dfu_mode | select_alt);
    EXPECT_EQ(first.max_packet_size0, 64);
    EXPECT_EQ(first.interface_name, "@Internal Flash  /0x08000000/256*02Kg");
    EXPECT_EQ(first.serial_number, "TS0001");
    EXPECT_NE(first.device.get(), nullptr);
    EXPECT_EQ(first.handle, nullptr);
    EXPECT_TRUE(first.memory_layout.empty());

    const dfu_interface& second = *records[1];
    EXPECT_EQ(second.alt_setting, 1);
    EXPECT_EQ(second.device.get(), first.device.get());
    EXPECT_EQ(second.interface_name, "@Option Bytes  /0x1FFFF800/01*016 e");
    EXPECT_TRUE(shares_from(&first));
    EXPECT_TRUE(shares_from(&second));
}

// A device in run-time mode gives a single record here, on interface 1, carrying select_alt
// without dfu_mode.
TEST_F(Probing, RunTimeRecordHasNoDfuModeFlag)
{
    add_device("runtime");
    const std::vector<const dfu_interface*> records = probe();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->flags, select_alt);
    EXPECT_EQ(records[0]->interface_number, 1);
    EXPECT_EQ(records[0]->functional_descriptor.wDetachTimeOut, 1000);
    EXPECT_EQ(records[0]->functional_descriptor.bcdDFUVersion, 0x011A);
}

// The description is the input for add_device; the other fields are what the first of the two
// resulting records must hold.
struct descriptor_case {
    const char* description;
    std::uint16_t quirk_flags;
    std::uint8_t flags;
    std::uint8_t length;
    std::uint16_t transfer_size;
    std::uint16_t version;
};

// googletest finds this overload through the argument's namespace and then shows the device
// description in a failure instead of the raw bytes of the struct.
void PrintTo(const descriptor_case& given, std::ostream* out)
{
    *out << given.description;
}

class ProbedDescriptor : public Probing, public testing::WithParamInterface<descriptor_case> {};

TEST_P(ProbedDescriptor, IsRecordedAfterItsCorrections)
{
    const descriptor_case& given = GetParam();
    add_device(given.description);
    captured_streams streams;
    const std::vector<const dfu_interface*> records = probe();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->quirk_flags, given.quirk_flags);
    EXPECT_EQ(records[0]->flags, given.flags);
    EXPECT_EQ(records[0]->functional_descriptor.bLength, given.length);
    EXPECT_EQ(records[0]->functional_descriptor.wTransferSize, given.transfer_size);
    EXPECT_EQ(records[0]->functional_descriptor.bcdDFUVersion, given.version);
}

// The descriptor's fields lie in a fixed order, so a short length cuts off the last ones: 7 bytes
// end after the transfer size and the version becomes 0x0100; 5 bytes end after the detach timeout
// and the transfer size becomes 0 too. A length of 12 keeps both fields and is recorded as 12.
// With no descriptor at all, the record gets length 7, transfer size 0 and version 0x0100.
INSTANTIATE_TEST_SUITE_P(
    Variations, ProbedDescriptor,
    testing::Values(
        descriptor_case{"tessaro,funcdesc-length=7", 0, dfu_mode | select_alt, 7, 2048, 0x0100},
        descriptor_case{"tessaro,funcdesc-length=5", 0, dfu_mode | select_alt, 5, 0, 0x0100},
        descriptor_case{"tessaro,funcdesc-length=12", 0, dfu_mode | select_alt, 12, 2048, 0x011A},
        descriptor_case{"tessaro,funcdesc=none", 0, dfu_mode | select_alt, 7, 0, 0x0100},
        descriptor_case{"tessaro,funcdesc=request,transfer=1024", 0, dfu_mode | select_alt, 9, 1024, 0x011A},
        // DFU mode is decided on the DfuSe version the device reports; the quirk then makes it 1.1.
        descriptor_case{"tessaro,protocol=0,vid=1eaf,pid=0003,release=0200", QUIRK_DFU_1_1, dfu_mode | select_alt, 9,
                        2048, 0x0110},
        descriptor_case{"tessaro,vid=1d50,pid=5117", QUIRK_FIXED_POLL, dfu_mode | select_alt, 9, 2048, 0x011A},
        descriptor_case{"tessaro,vid=28e9,pid=0189", QUIRK_RAW_SERIAL | QUIRK_LAYOUT_FIX | QUIRK_QUIET_LEAVE,
                        dfu_mode | select_alt, 9, 2048, 0x011A}));

// Each text costs two requests: string index 0 for the language list, then the text in that
// language. The reply 04030904 is 4 bytes of type 3 with language 0x0409, low byte first, which
// the next request carries. In the name's reply, 4c is 76: 2 header bytes plus 37 characters of 2
// bytes. Only one alternate setting is used, so a single interface name is read.
TEST_F(Probing, AsksForStringsWithItsOwnLanguageRequestPerText)
{
    emulator::emulated_device& loader = add_device("tessaro,alts=1");
    probe();
    const std::vector<std::string> expected = {
        "plug 1-1 devnum=2",
        "string 80 06 0300 0000 00ff 04030904 ok",
        "string 80 06 0304 0409 00ff 4c03400049006e007400650072006e0061006c00200046006c00610073006800200020002f00"
        "30007800300038003000300030003000300030002f003200350036002a00300032004b006700 ok",
        "string 80 06 0300 0000 00ff 04030904 ok",
        "string 80 06 0303 0409 00ff 1a03330034003700380033003900360042003300350033003200 ok",
    };
    EXPECT_EQ(loader.log_lines(), expected);
}

TEST_F(Probing, FunctionalDescriptorRequestedWhenTheConfigurationLacksIt)
{
    emulator::emulated_device& loader = add_device("tessaro,alts=1,funcdesc=request,serial=");
    probe();
    const std::vector<std::string> log = loader.log_lines();
    ASSERT_EQ(log.size(), 4u);
    // Asks for 9 bytes of descriptor type 0x21. In the reply ff00 is the detach timeout 255, 0008
    // the transfer size 2048 and 1a01 the version 0x011A, each low byte first.
    EXPECT_EQ(log[1], "get-descriptor 80 06 2100 0000 0009 0921" + std::string("0bff000008") + "1a01 ok");
    // The interface name only: no request for a serial number whose index is 0.
    EXPECT_EQ(log[2], "string 80 06 0300 0000 00ff 04030904 ok");
    // Compares the 27 characters of the request and leaves out the reply. Without a serial number
    // the interface name has index 3, where the test above sees index 4.
    EXPECT_EQ(log[3].substr(0, 27), "string 80 06 0303 0409 00ff");
}

TEST_F(Probing, RecordsOfTwoDevicesDoNotShareAnInterface)
{
    add_device("tessaro,serial=A,alts=1");
    add_device("tessaro,serial=B,alts=1");
    const std::vector<const dfu_interface*> records = probe();
    ASSERT_EQ(records.size(), 2u);
    // From the first record the span covers both devices and is refused; from the second it holds
    // one record, which trivially shares its interface.
    EXPECT_FALSE(shares_from(records[0]));
    EXPECT_TRUE(shares_from(records[1]));
}

TEST_F(Probing, RecordsOfTwoInterfacesOfOneDeviceDoNotShareAnInterface)
{
    add_device("tessaro,interfaces=2");
    const std::vector<const dfu_interface*> records = probe();
    ASSERT_EQ(records.size(), 4u);
    std::vector<std::pair<int, int>> interfaces_and_alternates;
    for (const dfu_interface* record : records)
        interfaces_and_alternates.emplace_back(record->interface_number, record->alt_setting);
    // Records come grouped by interface, with the alternates in ascending order inside each group.
    EXPECT_EQ(interfaces_and_alternates, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(records[2]->device.get(), records[0]->device.get());
    EXPECT_FALSE(shares_from(records[0]));
    // This span starts at interface 0, alternate 1 and still reaches into interface 1. Only from
    // records[2] onward do the interface numbers agree, although all four records refer to one
    // device.
    EXPECT_FALSE(shares_from(records[1]));
    EXPECT_TRUE(shares_from(records[2]));
}

TEST_F(Probing, PathTextNamesBusAndPortsAndIsEmptyForRootHubs)
{
    add_device("tessaro,bus=2,port=1.3,alts=1");
    const std::vector<const dfu_interface*> records = probe();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(usb_path_text(records[0]->device.get()), "2-1.3");

    libusb_device** listed = nullptr;
    const ssize_t count = libusb_get_device_list(context(), &listed);
    // Takes over the list for the rest of the test. libusb guarantees the parent pointers read
    // below only while the device list has not been freed.
    const usb_device_list devices(listed);
    std::vector<std::string> root_hub_paths;
    for (ssize_t i = 0; i < count; ++i) {
        // A device without a parent is a root hub. The expected vector has one empty string, so
        // the test also demands that exactly one root hub is listed.
        if (libusb_get_parent(devices[i]) == nullptr)
            root_hub_paths.push_back(usb_path_text(devices[i]));
    }
    EXPECT_EQ(root_hub_paths, std::vector<std::string>{""});
}

// Probing adds to the list it is given instead of replacing it: the same two records appear again
// and make four.
TEST_F(Probing, ProbingTwiceAppendsAndReleaseEmptiesTheList)
{
    add_device("tessaro");
    EXPECT_EQ(probe().size(), 2u);
    EXPECT_EQ(probe().size(), 4u);
    probed_.clear();
    EXPECT_TRUE(probed_.empty());
    probed_.clear();
    EXPECT_TRUE(probed_.empty());
}

TEST_F(Probing, ReleaseDropsEveryDeviceReference)
{
    // Must come before the first probe(), which creates the context that reads the level.
    report_leftovers_of_new_contexts();
    add_device("tessaro,bus=2,port=1.3");
    add_device("tessaro");
    captured_streams streams;
    EXPECT_EQ(probe().size(), 4u);
    probed_.clear();
    // Ends the context while the streams are still captured, since libusb reports leftovers at
    // that moment. googletest calls TearDown once more after the body.
    TearDown();
    EXPECT_FALSE(names_leftovers(streams.err())) << streams.err();
    unsetenv("LIBUSB_DEBUG");
}

// The listing expected for a plain "tessaro" device: one line per alternate setting, with the same
// path and serial number in both.
const std::string boot_loader_lines =
    "Found DFU: [0483:df11] ver=2200, devnum=2, cfg=1, intf=0, path=\"1-1\", alt=0, "
    "name=\"@Internal Flash  /0x08000000/256*02Kg\", serial=\"3478396B3532\"\n"
    "Found DFU: [0483:df11] ver=2200, devnum=2, cfg=1, intf=0, path=\"1-1\", alt=1, "
    "name=\"@Option Bytes  /0x1FFFF800/01*016 e\", serial=\"3478396B3532\"\n";

// The desktop application's poll: first quiet, then (after a check that found nothing)
// without -q. Each entry must end with its context, handles and references released.
TEST_F(Probing, TwoEntriesOfTheDesktopPollLeaveNothingBehind)
{
    // The variable stays set for both entries, and is removed at the end so that later tests in
    // the process do not get libusb's warnings in their error output.
    report_leftovers_of_new_contexts();
    add_device("tessaro");
    const entry_result quiet = enter({"-d", "0483:df11", "-l", "-q"});
    // The status reports the find even when -q suppresses the listing; on an empty bus the same
    // mode gives 0.
    EXPECT_EQ(quiet.status, 2);
    EXPECT_EQ(quiet.out, "");
    EXPECT_FALSE(names_leftovers(quiet.err)) << quiet.err;

    const entry_result listed = enter({"-d", "0483:df11", "-l"});
    EXPECT_EQ(listed.status, 2);
    EXPECT_EQ(listed.out, boot_loader_lines);
    EXPECT_FALSE(names_leftovers(listed.err)) << listed.err;
    unsetenv("LIBUSB_DEBUG");
}

TEST_F(Probing, EmptyBusListsNothingAndOtherModesReportTheMissingDevice)
{
    const entry_result listed = enter({"-l"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, "");
    EXPECT_EQ(listed.err, "");

    // With -l, -w prints its waiting line but the entry still ends with 0 on an empty bus, instead
    // of staying until a device comes.
    const entry_result waiting = enter({"-l", "-w"});
    EXPECT_EQ(waiting.status, 0);
    EXPECT_EQ(waiting.out, "Waiting for device, exit with ctrl-C\n");

    const entry_result erase = enter({"-s", "0x08000000:mass-erase:force"});
    EXPECT_EQ(erase.status, 74);
    EXPECT_EQ(erase.out, "");
    EXPECT_EQ(erase.err, "No DFU capable USB device available\n");

    // The process goes on, and the next poll finds a device that has come.
    add_device("tessaro");
    EXPECT_EQ(enter({"-l"}).status, 2);
}

TEST_F(Probing, FailureKindNamesADeviceThatCannotBeOpened)
{
    EXPECT_EQ(enter({"-l"}).status, 0);
    // Listing an empty bus is not a failure, so the kind stays none.
    EXPECT_EQ(engine_last_failure_kind(), engine_failure_kind::none);

    emulator::emulated_device& unopenable = add_device("tessaro,unopenable");
    const entry_result listed = enter({"-d", "0483:df11", "-l"});
    // Status 0 is the same as for an empty bus; the failure kind is what tells the two apart.
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(engine_last_failure_kind(), engine_failure_kind::device_unopenable) << listed.err;

    // The device that cannot be opened is why none is available: the first failure stays.
    const entry_result erase = enter({"-s", "0x08000000:mass-erase:force"});
    EXPECT_EQ(erase.status, 74);
    EXPECT_EQ(engine_last_failure_kind(), engine_failure_kind::device_unopenable) << erase.err;
    // The error output carries both messages in order, while engine_last_error() keeps the first
    // alone.
    EXPECT_EQ(engine_last_error() + std::string("\nNo DFU capable USB device available\n"), erase.err);

    unopenable.unplug();
    EXPECT_EQ(enter({"-s", "0x08000000:mass-erase:force"}).status, 74);
    // With the device gone, the new entry reports its own failure, so nothing of the previous
    // entry's kind or text is carried over.
    EXPECT_EQ(engine_last_failure_kind(), engine_failure_kind::no_device);
    EXPECT_STREQ(engine_last_error(), "No DFU capable USB device available");
}

TEST_F(Probing, WaitingRescansUntilADeviceComes)
{
    // One alternate setting: with two the run would end at the selection with status 74.
    emulator::emulated_device& loader = add_device("tessaro,alts=1");
    loader.unplug();
    // enter() keeps this thread busy while it waits, so the device has to be plugged from a second
    // one. The delay lets the search begin on a bus without the loader.
    std::thread plugger([&loader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        loader.plug();
    });
    const entry_result waited = enter({"-w", "-s", "0x08000000"});
    plugger.join();
    // Searching backwards from position 0 can match only there, so this checks that the output
    // begins with the waiting line.
    EXPECT_EQ(waited.out.rfind("Waiting for device, exit with ctrl-C\n", 0), 0u) << waited.out;
    // The run went on past the device search: neither the status nor the report of a missing device.
    EXPECT_NE(waited.status, 74) << waited.out << waited.err;
    EXPECT_EQ(waited.err.find("No DFU capable USB device available"), std::string::npos) << waited.err;
    EXPECT_TRUE(loader.present());
}

}  // namespace
