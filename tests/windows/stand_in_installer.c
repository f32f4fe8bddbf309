// Stands in for KorvelinDfuDriverInstaller.exe in the test of the installed window: it
// writes the folder it was started in and its argument count to
// stand-in-installer-ran.txt in that folder, and ends.
#include <stdio.h>
#include <windows.h>

int main(int argc, char** argv)
{
    (void)argv;
    char folder[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder)
        return 1;
    FILE* record = fopen("stand-in-installer-ran.txt", "w");
    if (!record)
        return 1;
    fprintf(record, "folder %s\narguments %d\n", folder, argc - 1);
    return fclose(record) == 0 ? 0 : 1;
}
