<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>BackupStore</name>
    <message>
        <source>The backup folder %1 cannot be made.</source>
        <translation>无法创建备份文件夹 %1。</translation>
    </message>
    <message>
        <source>The backup folder %1 cannot be written: %2</source>
        <translation>无法写入备份文件夹 %1：%2</translation>
    </message>
    <message>
        <source>The backup folder %1 has no room for a backup: %2 bytes are free, %3 are needed.</source>
        <translation>备份文件夹 %1 没有足够空间保存备份：可用 %2 字节，需要 %3 字节。</translation>
    </message>
    <message>
        <source>The backup %1 was taken, but it cannot be read: %2</source>
        <translation>备份 %1 已创建，但无法读取：%2</translation>
    </message>
    <message>
        <source>The backup %1 was taken, but its description could not be written, so no older backup was deleted: %2</source>
        <translation>备份 %1 已创建，但无法写入其说明文件，因此没有删除任何较早的备份：%2</translation>
    </message>
</context>
<context>
    <name>BenchMode</name>
    <message>
        <source>Nothing has been recorded yet.</source>
        <translation>尚未记录任何内容。</translation>
    </message>
    <message>
        <source>Record saved as %1</source>
        <translation>记录已保存为 %1</translation>
    </message>
    <message>
        <source>failed (error code %1)</source>
        <extracomment>A result in the bench&apos;s list: %1 is the engine&apos;s error code.</extracomment>
        <translation>失败（错误代码 %1）</translation>
    </message>
    <message>
        <source>already up to date</source>
        <extracomment>A result in the bench&apos;s list: the instrument already held this firmware.</extracomment>
        <translation>已是最新</translation>
    </message>
    <message>
        <source>updated</source>
        <extracomment>A result in the bench&apos;s list.</extracomment>
        <translation>已更新</translation>
    </message>
    <message>
        <source>(no serial number)</source>
        <translation>（无序列号）</translation>
    </message>
    <message>
        <source>pages rewritten: %1</source>
        <extracomment>In the bench&apos;s list: %1 is how many flash pages the update rewrote.</extracomment>
        <translation>重写的页数：%1</translation>
    </message>
    <message>
        <source>Connect the next instrument.</source>
        <translation>请连接下一台仪器。</translation>
    </message>
    <message>
        <source>Updating the instrument...</source>
        <translation>正在更新仪器...</translation>
    </message>
    <message>
        <source>Unplug the instrument to go on with the next one.</source>
        <translation>请拔下此仪器，以继续下一台。</translation>
    </message>
    <message>
        <source>The bench is stopped: see what failed, then press Continue.</source>
        <translation>批量更新已停止：请查看失败原因，然后按“继续”。</translation>
    </message>
    <message>
        <source>%1 updated · %2 already up to date · %3 failed</source>
        <extracomment>The bench&apos;s results so far: %1 instruments updated, %2 that already held the firmware, %3 failed.</extracomment>
        <translation>已更新 %1 台 · 已是最新 %2 台 · 失败 %3 台</translation>
    </message>
    <message>
        <source>The service record %1 could not be written: %2</source>
        <translation>无法写入服务记录 %1：%2</translation>
    </message>
    <message>
        <source>The service record %1 could not be written: its folder cannot be made.</source>
        <translation>无法写入服务记录 %1：无法创建其文件夹。</translation>
    </message>
    <message>
        <source>The service record %1 could not be read: %2</source>
        <translation>无法读取服务记录 %1：%2</translation>
    </message>
    <message>
        <source>The record could not be saved as %1: %2</source>
        <translation>无法将记录保存为 %1：%2</translation>
    </message>
</context>
<context>
    <name>BenchPanel</name>
    <message>
        <source>Update each instrument as it is connected</source>
        <extracomment>Switch for technicians: every instrument that is plugged in is updated with the chosen file, one after another.</extracomment>
        <translation>连接后即更新每台仪器</translation>
    </message>
    <message>
        <source>Not available with Erase all memory.</source>
        <translation>与“擦除全部存储器”不能同时使用。</translation>
    </message>
    <message>
        <source>Continue</source>
        <extracomment>Button: the technician has seen the failure; the bench goes on with the next instrument.</extracomment>
        <translation>继续</translation>
    </message>
    <message>
        <source>Save record…</source>
        <extracomment>Button: copies the service record (a CSV file of every update) to a file the user chooses.</extracomment>
        <translation>保存记录…</translation>
    </message>
    <message>
        <source>Save the service record</source>
        <extracomment>Title of the dialog that saves a copy of the service record.</extracomment>
        <translation>保存服务记录</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV 文件 (*.csv)</translation>
    </message>
</context>
<context>
    <name>ChosenFileLines</name>
    <message>
        <source>%1 · %2 bytes · SHA-256 %3…</source>
        <translation>%1 · %2 字节 · SHA-256 %3…</translation>
    </message>
    <message>
        <source>%1 is refused. %2</source>
        <translation>已拒绝 %1。%2</translation>
    </message>
</context>
<context>
    <name>CloseRefusal</name>
    <message>
        <source>Update in progress</source>
        <translation>正在更新</translation>
    </message>
    <message>
        <source>Closing now would leave the instrument half-written. Please wait until the update has ended.</source>
        <translation>现在关闭将导致仪器固件写入不完整。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>DFUUpdater</name>
    <message>
        <source>DFU Device: Not Detected</source>
        <translation>DFU 设备：未检测到</translation>
    </message>
    <message>
        <source>DFU Device: Detected</source>
        <translation>DFU 设备：已检测到</translation>
    </message>
    <message>
        <source>DFU Device: %1 instruments detected. Connect one at a time.</source>
        <translation>DFU 设备：检测到 %1 台仪器。请一次只连接一台。</translation>
    </message>
    <message>
        <source>DFU Device: Not Detected..</source>
        <translation>DFU 设备：未检测到..</translation>
    </message>
    <message>
        <source>DFU Device: Not Detected...</source>
        <translation>DFU 设备：未检测到...</translation>
    </message>
    <message>
        <source>Firmware programming failed with error code: %1</source>
        <translation>固件烧写失败，错误代码：%1</translation>
    </message>
    <message>
        <source>Update success! Please power cycle your device.</source>
        <translation>更新成功！请将仪器断电后重新上电。</translation>
    </message>
    <message>
        <source>Erasing all memory...</source>
        <translation>正在擦除全部存储器...</translation>
    </message>
    <message>
        <source>Memory erase failed with error code: %1</source>
        <translation>存储器擦除失败，错误代码：%1</translation>
    </message>
    <message>
        <source>Memory erase successful! You can now program the device.</source>
        <translation>存储器擦除成功！现在可以烧写仪器了。</translation>
    </message>
    <message>
        <source>Device restart failed with error code: %1</source>
        <translation>仪器重启失败，错误代码：%1</translation>
    </message>
    <message>
        <source>Device restart successful!</source>
        <translation>仪器重启成功！</translation>
    </message>
    <message>
        <source>Install the driver: Hardware &gt; Install Driver.</source>
        <translation>请安装驱动程序：硬件 &gt; 安装驱动程序。</translation>
    </message>
    <message>
        <source>DFU Device: Found but access was denied (%1).</source>
        <translation>DFU 设备：已找到，但访问被拒绝（%1）。</translation>
    </message>
    <message>
        <source>DFU Device: Found but busy (%1).</source>
        <translation>DFU 设备：已找到，但正被占用（%1）。</translation>
    </message>
    <message>
        <source>Another program holds the instrument: close it and the update can go on.</source>
        <translation>另一个程序正在占用仪器：关闭该程序后即可继续更新。</translation>
    </message>
    <message>
        <source>DFU Device: Found but cannot be opened (%1).</source>
        <translation>DFU 设备：已找到，但无法打开（%1）。</translation>
    </message>
    <message>
        <source>Unplug the instrument, plug it in again and check the cable.</source>
        <translation>请拔下仪器，重新连接，并检查数据线。</translation>
    </message>
    <message>
        <source>The udev rule %1 gives the user logged in at the machine access: check that it is installed, then plug the instrument in again.</source>
        <translation>udev 规则 %1 为登录本机的用户授予访问权限：请确认它已安装，然后重新连接仪器。</translation>
    </message>
    <message>
        <source>The update stopped part way. The instrument stays in update mode and it is safe to try again: check the USB cable and press Try again.</source>
        <translation>更新中途停止。仪器仍处于更新模式，可以安全地重试：请检查 USB 数据线，然后点击“重试”。</translation>
    </message>
    <message>
        <source>The firmware file could not be used, and nothing was written: the instrument is unchanged. Choose the file again or another one.</source>
        <translation>无法使用该固件文件，未写入任何内容：仪器未被更改。请重新选择该文件或其他文件。</translation>
    </message>
    <message>
        <source>This user may not open the instrument, and nothing was written.</source>
        <translation>当前用户无权打开仪器，未写入任何内容。</translation>
    </message>
    <message>
        <source>Another program holds the instrument, and nothing was written: close it and press Try again.</source>
        <translation>另一个程序正在占用仪器，未写入任何内容：请关闭该程序，然后点击“重试”。</translation>
    </message>
    <message>
        <source>TessaroStation PRO found, running its firmware</source>
        <translation>已找到 TessaroStation PRO，正在运行其固件</translation>
    </message>
    <message>
        <source>Switching to update mode...</source>
        <translation>正在切换到更新模式...</translation>
    </message>
    <message>
        <source>Switching to update mode failed with error code: %1</source>
        <translation>切换到更新模式失败，错误代码：%1</translation>
    </message>
    <message>
        <source>TessaroStation PRO, in update mode</source>
        <translation>TessaroStation PRO，处于更新模式</translation>
    </message>
    <message>
        <source>TessaroStation PRO, running its firmware</source>
        <translation>TessaroStation PRO，正在运行其固件</translation>
    </message>
    <message>
        <source>TessaroStation PRO, serial %1, in update mode</source>
        <extracomment>%1 is the instrument&apos;s serial number.</extracomment>
        <translation>TessaroStation PRO，序列号 %1，处于更新模式</translation>
    </message>
    <message>
        <source>TessaroStation PRO, serial %1, running its firmware</source>
        <translation>TessaroStation PRO，序列号 %1，正在运行其固件</translation>
    </message>
    <message>
        <source>Switch to update mode restarts it in update mode, ready for the update.</source>
        <translation>点击“切换到更新模式”可使其在更新模式下重启，准备好进行更新。</translation>
    </message>
    <message>
        <source>Serial %1. Switch to update mode restarts it in update mode, ready for the update.</source>
        <extracomment>%1 is the instrument&apos;s serial number.</extracomment>
        <translation>序列号 %1。点击“切换到更新模式”可使其在更新模式下重启，准备好进行更新。</translation>
    </message>
    <message>
        <source>Connect the instrument to this computer with its USB cable. An instrument that is running its firmware is switched to update mode from here.</source>
        <translation>请用 USB 数据线将仪器连接到这台计算机。正在运行其固件的仪器可在此处切换到更新模式。</translation>
    </message>
    <message>
        <source>The update stopped part way, and the instrument is not found now. Plug it back in: it comes back in update mode, and Try again is enabled once it is back.</source>
        <translation>更新中途停止，目前找不到仪器。请重新连接：它会以更新模式重新出现，届时“重试”将变为可用。</translation>
    </message>
    <message>
        <source>Nothing was written: the instrument is unchanged and safe to unplug. One instrument in update mode is found now: press Try again.</source>
        <translation>未写入任何内容：仪器未被更改，可以安全拔下。现已找到一台处于更新模式的仪器：请点击“重试”。</translation>
    </message>
    <message>
        <source>Nothing was written: the instrument is unchanged and safe to unplug. Connect one instrument in update mode, and Try again is enabled once it is found.</source>
        <translation>未写入任何内容：仪器未被更改，可以安全拔下。请连接一台处于更新模式的仪器，找到后“重试”将变为可用。</translation>
    </message>
    <message>
        <source>The instrument stopped answering, and nothing was written: it is unchanged.</source>
        <translation>仪器停止了响应，未写入任何内容：仪器未被更改。</translation>
    </message>
    <message>
        <source>The instrument answered with an error, and nothing was written: it is unchanged.</source>
        <translation>仪器返回了错误，未写入任何内容：仪器未被更改。</translation>
    </message>
    <message>
        <source>Press Try again. If the error comes back, unplug the instrument, plug it in again and try once more; if it still fails, contact service.</source>
        <translation>请点击“重试”。如果错误再次出现，请拔下仪器，重新连接后再试一次；如果仍然失败，请联系售后服务。</translation>
    </message>
    <message>
        <source>Plug it back in, and Try again is enabled once it is found.</source>
        <translation>请重新连接，找到仪器后“重试”将变为可用。</translation>
    </message>
    <message>
        <source>Attempt %1 · %2</source>
        <extracomment>%1 counts the updates started with this file on this instrument, %2 is when the last one started.</extracomment>
        <translation>第 %1 次尝试 · %2</translation>
    </message>
    <message>
        <source>Nothing was written: the instrument is unchanged. Make room in the backup folder or make it writable, then press Try again.</source>
        <translation>未写入任何内容：仪器未被更改。请为备份文件夹腾出空间或使其可写，然后点击“重试”。</translation>
    </message>
    <message>
        <source>The backup %1 is damaged: it is no longer the image that was saved.</source>
        <translation>备份 %1 已损坏：它已不是当初保存的映像。</translation>
    </message>
    <message>
        <source>Nothing was written: the instrument is unchanged. Choose another backup.</source>
        <translation>未写入任何内容：仪器未被更改。请选择其他备份。</translation>
    </message>
    <message>
        <source>Restore complete! Please power cycle your device.</source>
        <translation>恢复完成！请将仪器断电后重新上电。</translation>
    </message>
    <message>
        <source>Restoring the backup failed with error code: %1</source>
        <translation>恢复备份失败，错误代码：%1</translation>
    </message>
</context>
<context>
    <name>DetailsDialog</name>
    <message>
        <source>Engine output of the last update</source>
        <extracomment>Title of the dialog that shows the log of the last update&apos;s programming run.</extracomment>
        <translation>上次更新的引擎输出</translation>
    </message>
    <message>
        <source>Copy</source>
        <extracomment>Button: copies the log to the clipboard.</extracomment>
        <translation>复制</translation>
    </message>
    <message>
        <source>Close</source>
        <extracomment>Button: closes the log dialog.</extracomment>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>DriverInstallerNotice</name>
    <message>
        <source>Driver installer not found</source>
        <extracomment>Title of the message shown when Hardware &gt; Install Driver finds no installer beside the program.</extracomment>
        <translation>未找到驱动程序安装程序</translation>
    </message>
    <message>
        <source>Driver installer could not be started</source>
        <extracomment>Title of the message shown when the installer is there but the system would not start it.</extracomment>
        <translation>无法启动驱动程序安装程序</translation>
    </message>
    <message>
        <source>&quot;KorvelinDfuDriverInstaller.exe&quot; is in %1, but the system refused to start it. Check that the file is complete and that programs may be run from that folder, then choose Hardware &gt; Install Driver again.</source>
        <extracomment>%1 is the folder that holds the program and the installer.</extracomment>
        <translation>“KorvelinDfuDriverInstaller.exe”位于 %1，但系统拒绝启动它。请检查该文件是否完整，以及是否允许从该文件夹运行程序，然后再次选择 硬件 &gt; 安装驱动程序。</translation>
    </message>
    <message>
        <source>TessaroUpdate looks for &quot;KorvelinDfuDriverInstaller.exe&quot; in %2, but it is not there. That program installs the WinUSB driver for the instrument&apos;s boot loader (%1) and for the DFU interface of the running instrument. Place it beside TessaroUpdate.exe and choose Hardware &gt; Install Driver again.</source>
        <extracomment>%1 is the boot loader&apos;s device identifier, %2 the folder that holds the program. Keep the file names, the identifier and the menu&apos;s path as they are.</extracomment>
        <translation>TessaroUpdate 在 %2 中查找“KorvelinDfuDriverInstaller.exe”，但它不在那里。该程序为仪器的引导加载程序 (%1) 以及运行中仪器的 DFU 接口安装 WinUSB 驱动程序。请将它放在 TessaroUpdate.exe 旁边，然后再次选择 硬件 &gt; 安装驱动程序。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>ElapsedLabel</name>
    <message>
        <source>%1 elapsed</source>
        <extracomment>%1 is the time since the update started, as minutes:seconds.</extracomment>
        <translation>已用时 %1</translation>
    </message>
</context>
<context>
    <name>EraseConfirmation</name>
    <message>
        <source>Erase all memory?</source>
        <extracomment>Title of the question asked before an update that erases the whole flash.</extracomment>
        <translation>擦除全部存储器？</translation>
    </message>
    <message>
        <source>The update will wipe the instrument&apos;s whole flash, the settings stored above the firmware included. They cannot be brought back.</source>
        <translation>此次更新将擦除仪器的整个闪存，包括固件之上保存的设置。这些设置无法恢复。</translation>
    </message>
    <message>
        <source>Erase and update</source>
        <extracomment>Button: confirms the update that erases the whole flash first.</extracomment>
        <translation>擦除并更新</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>EraseSwitch</name>
    <message>
        <source>Erase all memory</source>
        <extracomment>Switch: erases the instrument&apos;s whole flash, not only the part the firmware needs.</extracomment>
        <translation>擦除全部存储器</translation>
    </message>
    <message>
        <source>Wipes the whole flash, the settings stored above the firmware included.</source>
        <translation>擦除整个闪存，包括固件之上保存的设置。</translation>
    </message>
</context>
<context>
    <name>FirmwareCheck</name>
    <message>
        <source>The file %1 cannot be found.</source>
        <translation>找不到文件 %1。</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>文件为空。</translation>
    </message>
    <message>
        <source>The file cannot be read: %1</source>
        <translation>无法读取文件：%1</translation>
    </message>
    <message>
        <source>The file has %1 bytes, more than the instrument&apos;s application area holds (%2 bytes).</source>
        <translation>文件大小为 %1 字节，超出了仪器应用程序区的容量（%2 字节）。</translation>
    </message>
    <message>
        <source>It is too short to hold a vector table.</source>
        <translation>文件太短，容纳不下向量表。</translation>
    </message>
    <message>
        <source>Its initial stack pointer %1 is not a word-aligned address from 0x20000000 to 0x20020000.</source>
        <translation>其初始栈指针 %1 不是 0x20000000 到 0x20020000 之间按字对齐的地址。</translation>
    </message>
    <message>
        <source>Its reset handler %1 is not an odd (Thumb) address from 0x08000000 to 0x0807BFFF.</source>
        <translation>其复位处理程序 %1 不是 0x08000000 到 0x0807BFFF 之间的奇数（Thumb）地址。</translation>
    </message>
    <message>
        <source>This file is not firmware for the TessaroStation PRO</source>
        <translation>此文件不是 TessaroStation PRO 的固件</translation>
    </message>
</context>
<context>
    <name>FirmwareFileDialog</name>
    <message>
        <source>Choose a firmware file</source>
        <translation>选择固件文件</translation>
    </message>
    <message>
        <source>Firmware Files (*.bin)</source>
        <translation>固件文件 (*.bin)</translation>
    </message>
</context>
<context>
    <name>HardwareMenuBar</name>
    <message>
        <source>Hardware</source>
        <extracomment>Menu of the instrument&apos;s hardware, which holds the driver installation.</extracomment>
        <translation>硬件</translation>
    </message>
    <message>
        <source>Install Driver</source>
        <translation>安装驱动程序</translation>
    </message>
</context>
<context>
    <name>PrivateFirmwareCopy</name>
    <message>
        <source>The firmware could not be copied for the engine: %1</source>
        <translation>无法为引擎复制固件：%1</translation>
    </message>
</context>
<context>
    <name>RestoreDialog</name>
    <message>
        <source>Restore a backup</source>
        <extracomment>Title of the dialog that lists the instrument&apos;s backups.</extracomment>
        <translation>恢复备份</translation>
    </message>
    <message>
        <source>%1 · firmware %2…</source>
        <extracomment>%1 is when the backup was taken, %2 the start of the SHA-256 of the firmware it holds.</extracomment>
        <translation>%1 · 固件 %2…</translation>
    </message>
    <message>
        <source>complete</source>
        <extracomment>A backup whose firmware carries the success flag.</extracomment>
        <translation>完整</translation>
    </message>
    <message>
        <source>incomplete firmware</source>
        <extracomment>A backup taken while the instrument held no complete firmware (no success flag).</extracomment>
        <translation>固件不完整</translation>
    </message>
    <message>
        <source>instrument %1</source>
        <extracomment>%1 is the serial number of the instrument a backup was taken from.
----------
How a backup&apos;s instrument is named in a question: %1 is its serial number.</extracomment>
        <translation>仪器 %1</translation>
    </message>
    <message>
        <source>instrument without a serial number</source>
        <extracomment>A backup of an instrument that reported no serial number.</extracomment>
        <translation>无序列号的仪器</translation>
    </message>
    <message>
        <source>There is no backup yet. Every update saves one before it changes the instrument.</source>
        <translation>尚无备份。每次更新在更改仪器之前都会保存一个备份。</translation>
    </message>
    <message>
        <source>Restore</source>
        <extracomment>Button: writes the chosen backup back to the instrument.</extracomment>
        <translation>恢复</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>A backup of another instrument</source>
        <extracomment>Title of the question asked before a backup of another instrument is written.</extracomment>
        <translation>另一台仪器的备份</translation>
    </message>
    <message>
        <source>This backup was taken from %1, and the attached instrument reports no serial number, so it cannot be told whether they are the same. Restore it anyway? Its firmware and settings replace the attached instrument&apos;s.</source>
        <extracomment>%1 is the serial number of the instrument the backup was taken from (or a note that it had none).</extracomment>
        <translation>此备份取自%1，而所连接的仪器未报告序列号，因此无法判断两者是否为同一台。仍要恢复吗？备份中的固件和设置将替换所连接仪器的固件和设置。</translation>
    </message>
    <message>
        <source>This backup was taken from %1, but the attached instrument is %2. Restore it anyway? Its firmware and settings replace the attached instrument&apos;s.</source>
        <extracomment>%1 is the serial number of the instrument the backup was taken from (or a note that it had none), %2 the attached instrument&apos;s.</extracomment>
        <translation>此备份取自%1，但所连接的仪器是 %2。仍要恢复吗？备份中的固件和设置将替换所连接仪器的固件和设置。</translation>
    </message>
    <message>
        <source>an instrument without a serial number</source>
        <translation>一台无序列号的仪器</translation>
    </message>
    <message>
        <source>Restore anyway</source>
        <extracomment>Button: restores a backup of another instrument after all.</extracomment>
        <translation>仍然恢复</translation>
    </message>
</context>
<context>
    <name>RestoreEntry</name>
    <message>
        <source>Restore a backup…</source>
        <extracomment>Button: lists the attached instrument&apos;s backups to write one back.</extracomment>
        <translation>恢复备份…</translation>
    </message>
</context>
<context>
    <name>RunningUpdate</name>
    <message>
        <source>Do not unplug the instrument until the update has ended.</source>
        <translation>更新结束前请勿拔下仪器。</translation>
    </message>
    <message>
        <source>%1 · %2% of the update</source>
        <extracomment>%1 is the stage of the update (such as Programming), %2 how much of the whole update is done.</extracomment>
        <translation>%1 · 更新已完成 %2%</translation>
    </message>
</context>
<context>
    <name>StatusLines</name>
    <message>
        <source>Updating firmware...</source>
        <translation>正在更新固件...</translation>
    </message>
    <message>
        <source>Restoring the backup...</source>
        <translation>正在恢复备份...</translation>
    </message>
</context>
<context>
    <name>UnansweredNotice</name>
    <message>
        <source>The instrument has not answered for %1 s. Do not unplug it.</source>
        <extracomment>%1 counts the seconds since the instrument last moved the update on.</extracomment>
        <translation>仪器已有 %1 秒未响应。请勿拔下。</translation>
    </message>
</context>
<context>
    <name>UpdateButtons</name>
    <message>
        <source>Switch to update mode</source>
        <extracomment>Button: restarts the instrument that runs its firmware in its boot loader, ready for an update.</extracomment>
        <translation>切换到更新模式</translation>
    </message>
    <message>
        <source>Update another instrument</source>
        <extracomment>Button after a successful update: clears the result for the next instrument, keeping the file and the erase choice.</extracomment>
        <translation>更新另一台仪器</translation>
    </message>
    <message>
        <source>Try again</source>
        <extracomment>Button after a failed update: starts it again with the same file.</extracomment>
        <translation>重试</translation>
    </message>
    <message>
        <source>Start Firmware Update</source>
        <translation>开始固件更新</translation>
    </message>
    <message>
        <source>Locate firmware.bin</source>
        <extracomment>Button: opens the file dialog. firmware.bin is the file&apos;s name; keep it as it is.</extracomment>
        <translation>选择 firmware.bin</translation>
    </message>
    <message>
        <source>Choose another file</source>
        <translation>选择其他文件</translation>
    </message>
    <message>
        <source>Details</source>
        <extracomment>Button: opens the log of the last update.</extracomment>
        <translation>详细信息</translation>
    </message>
</context>
<context>
    <name>UpdateProgressBar</name>
    <message>
        <source>Stopped: %1</source>
        <extracomment>What a screen reader hears of the bar after a failed update; %1 is the stage and how much was done.</extracomment>
        <translation>已停止：%1</translation>
    </message>
</context>
<context>
    <name>UpdateWords</name>
    <message>
        <source>Erasing all memory, up to %1 s</source>
        <extracomment>While the whole flash is erased in one go: %1 is the longest it may take, in seconds.</extracomment>
        <translation>正在擦除全部存储器，最长 %1 秒</translation>
    </message>
    <message>
        <source>Erasing</source>
        <extracomment>Stage of an update: the instrument&apos;s flash is being erased.</extracomment>
        <translation>正在擦除</translation>
    </message>
    <message>
        <source>Programming</source>
        <extracomment>Stage of an update: the firmware is being written to the instrument.</extracomment>
        <translation>正在烧写</translation>
    </message>
    <message>
        <source>Verifying</source>
        <extracomment>Stage of an update: the written firmware is being read back and compared.</extracomment>
        <translation>正在校验</translation>
    </message>
    <message>
        <source>Writing the success flag</source>
        <extracomment>Stage of an update: the mark that tells the boot loader the firmware is complete.</extracomment>
        <translation>正在写入成功标志</translation>
    </message>
    <message>
        <source>Reading</source>
        <extracomment>Stage of an update: the instrument&apos;s memory is being read.</extracomment>
        <translation>正在读取</translation>
    </message>
    <message>
        <source>Comparing</source>
        <extracomment>Stage of an update: what was read is being compared with the file.</extracomment>
        <translation>正在比较</translation>
    </message>
    <message>
        <source>Updating</source>
        <extracomment>Stage of an update that is none of the named ones.</extracomment>
        <translation>正在更新</translation>
    </message>
    <message>
        <source>%1 of %2 pages differ</source>
        <extracomment>%1 is how many of the instrument&apos;s flash pages differ from the file, %2 how many pages the file covers.</extracomment>
        <translation>%2 页中有 %1 页不同</translation>
    </message>
    <message>
        <source>Verified: %1 of %2 pages were rewritten</source>
        <extracomment>After a successful update: %1 pages were erased, written and read back, of the %2 pages the file covers.</extracomment>
        <translation>已校验：%2 页中重写了 %1 页</translation>
    </message>
    <message>
        <source>Already up to date.</source>
        <extracomment>After a successful update that found the instrument already holding this firmware and rewrote nothing.</extracomment>
        <translation>已是最新。</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>TessaroStation PRO Firmware Updater v%1</source>
        <extracomment>%1 is the application&apos;s version, such as 0.1.3.</extracomment>
        <translation>TessaroStation PRO 固件更新程序 v%1</translation>
    </message>
</context>
</TS>
