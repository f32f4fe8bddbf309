// The upload's file: written beside its name, named only when complete, never over a
// file that holds the name.

#include "scratch_folder.h"
#include "staged_file.h"

#include "file_access.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

using namespace vornix;

namespace {

const std::vector<std::uint8_t> upload = {1, 2, 3, 4};

void write_upload(const staged_file& file)
{
    ASSERT_EQ(write_bytes(file.descriptor(), upload.data(), upload.size()), static_cast<long long>(upload.size()));
}

TEST(StagedFile, TakesItsNameOnlyWhenPublished)
{
    const scratch_folder folder;
    staged_file file;
    ASSERT_TRUE(file.create(folder.file("upload.bin").c_str()));
    write_upload(file);
    EXPECT_FALSE(folder.holds("upload.bin")) << "the name is taken before the file is complete";
    EXPECT_EQ(folder.names().size(), 1u);
    ASSERT_TRUE(file.close());
    ASSERT_TRUE(file.publish());
    EXPECT_EQ(folder.names(), std::vector<std::string>{"upload.bin"});
    EXPECT_EQ(folder.read("upload.bin"), upload);
}

TEST(StagedFile, LeavesNothingWhenNotPublished)
{
    const scratch_folder folder;
    {
        staged_file file;
        ASSERT_TRUE(file.create(folder.file("upload.bin").c_str()));
        write_upload(file);
    }
    EXPECT_TRUE(folder.names().empty());
}

TEST(StagedFile, RefusesANameThatIsTaken)
{
    const scratch_folder folder;
    folder.write("upload.bin", {9});
    staged_file file;
    errno = 0;
    EXPECT_FALSE(file.create(folder.file("upload.bin").c_str()));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"upload.bin"});
    EXPECT_EQ(folder.read("upload.bin"), std::vector<std::uint8_t>{9});
}

// Another program creates the file while the upload runs: its file stays, the upload goes.
TEST(StagedFile, NeverReplacesAFileThatTookTheNameMeanwhile)
{
    const scratch_folder folder;
    staged_file file;
    ASSERT_TRUE(file.create(folder.file("upload.bin").c_str()));
    write_upload(file);
    ASSERT_TRUE(file.close());
    folder.write("upload.bin", {9});
    errno = 0;
    EXPECT_FALSE(file.publish());
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"upload.bin"});
    EXPECT_EQ(folder.read("upload.bin"), std::vector<std::uint8_t>{9});
}

TEST(StagedFile, CannotBeCreatedInAFolderThatIsNotThere)
{
    const scratch_folder folder;
    staged_file file;
    errno = 0;
    EXPECT_FALSE(file.create(folder.file("missing/upload.bin").c_str()));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(folder.names().empty());
}

}  // namespace
