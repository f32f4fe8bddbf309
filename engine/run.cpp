#include "run.h"

#include "diagnostics.h"
#include "firmware_file.h"
#include "options.h"

#include <cstdio>

namespace {

// Loads the download file and matches the vendor and product of its suffix unless -d
// chose them. A DfuSe target string alone makes a download without a file.
void prepare_download(dfu_file& file)
{
    engine_options& settings = engine_settings;
    if (settings.mode == run_mode::download) {
        file.path = settings.file_path;
        load_firmware_file(file, SUFFIX_OPTIONAL, PREFIX_OPTIONAL);
        if (settings.filter_vendor < 0 && file.idVendor != suffix_id_any) {
            settings.filter_vendor = file.idVendor;
            std::printf("Match vendor ID from file: %04x\n", file.idVendor);
        }
        if (settings.filter_product < 0 && file.idProduct != suffix_id_any) {
            settings.filter_product = file.idProduct;
            std::printf("Match product ID from file: %04x\n", file.idProduct);
        }
    } else if (settings.mode == run_mode::none) {
        settings.mode = run_mode::download;
        file.idVendor = file.idProduct = suffix_id_any;
        file.bcdDFU = 0;
    }
}

}  // namespace

int run_sequence()
{
    dfu_file file;
    prepare_download(file);
    report_error("Device operations are not available yet in this build of vornix");
    return status_software;
}
