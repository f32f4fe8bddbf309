<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>BackupStore</name>
    <message>
        <source>The backup folder %1 cannot be made.</source>
        <translation>バックアップ フォルダー %1 を作成できません。</translation>
    </message>
    <message>
        <source>The backup folder %1 cannot be written: %2</source>
        <translation>バックアップ フォルダー %1 に書き込めません: %2</translation>
    </message>
    <message>
        <source>The backup folder %1 has no room for a backup: %2 bytes are free, %3 are needed.</source>
        <translation>バックアップ フォルダー %1 にバックアップを保存する空きがありません。空き %2 バイト、必要 %3 バイトです。</translation>
    </message>
    <message>
        <source>The backup %1 was taken, but it cannot be read: %2</source>
        <translation>バックアップ %1 は作成されましたが、読み取れません: %2</translation>
    </message>
    <message>
        <source>The backup %1 was taken, but its description could not be written, so no older backup was deleted: %2</source>
        <translation>バックアップ %1 は作成されましたが、その説明ファイルを書き込めなかったため、古いバックアップは削除していません: %2</translation>
    </message>
</context>
<context>
    <name>BenchMode</name>
    <message>
        <source>Nothing has been recorded yet.</source>
        <translation>まだ何も記録されていません。</translation>
    </message>
    <message>
        <source>Record saved as %1</source>
        <translation>記録を %1 に保存しました</translation>
    </message>
    <message>
        <source>failed (error code %1)</source>
        <extracomment>A result in the bench&apos;s list: %1 is the engine&apos;s error code.</extracomment>
        <translation>失敗 (エラーコード %1)</translation>
    </message>
    <message>
        <source>already up to date</source>
        <extracomment>A result in the bench&apos;s list: the instrument already held this firmware.</extracomment>
        <translation>すでに最新</translation>
    </message>
    <message>
        <source>updated</source>
        <extracomment>A result in the bench&apos;s list.</extracomment>
        <translation>更新済み</translation>
    </message>
    <message>
        <source>(no serial number)</source>
        <translation>(シリアル番号なし)</translation>
    </message>
    <message>
        <source>pages rewritten: %1</source>
        <extracomment>In the bench&apos;s list: %1 is how many flash pages the update rewrote.</extracomment>
        <translation>書き換えたページ: %1</translation>
    </message>
    <message>
        <source>Connect the next instrument.</source>
        <translation>次の機器を接続してください。</translation>
    </message>
    <message>
        <source>Updating the instrument...</source>
        <translation>機器を更新しています...</translation>
    </message>
    <message>
        <source>Unplug the instrument to go on with the next one.</source>
        <translation>次の機器に進むには、この機器を取り外してください。</translation>
    </message>
    <message>
        <source>The bench is stopped: see what failed, then press Continue.</source>
        <translation>連続更新を停止しました。失敗した内容を確認してから「続行」を押してください。</translation>
    </message>
    <message>
        <source>%1 updated · %2 already up to date · %3 failed</source>
        <extracomment>The bench&apos;s results so far: %1 instruments updated, %2 that already held the firmware, %3 failed.</extracomment>
        <translation>更新 %1 台 · 最新 %2 台 · 失敗 %3 台</translation>
    </message>
    <message>
        <source>The service record %1 could not be written: %2</source>
        <translation>サービス記録 %1 を書き込めませんでした: %2</translation>
    </message>
    <message>
        <source>The service record %1 could not be written: its folder cannot be made.</source>
        <translation>サービス記録 %1 を書き込めませんでした: フォルダーを作成できません。</translation>
    </message>
    <message>
        <source>The service record %1 could not be read: %2</source>
        <translation>サービス記録 %1 を読み込めませんでした: %2</translation>
    </message>
    <message>
        <source>The record could not be saved as %1: %2</source>
        <translation>記録を %1 として保存できませんでした: %2</translation>
    </message>
</context>
<context>
    <name>BenchPanel</name>
    <message>
        <source>Update each instrument as it is connected</source>
        <extracomment>Switch for technicians: every instrument that is plugged in is updated with the chosen file, one after another.</extracomment>
        <translation>接続した機器を順に更新</translation>
    </message>
    <message>
        <source>Not available with Erase all memory.</source>
        <translation>「全メモリを消去」とは併用できません。</translation>
    </message>
    <message>
        <source>Continue</source>
        <extracomment>Button: the technician has seen the failure; the bench goes on with the next instrument.</extracomment>
        <translation>続行</translation>
    </message>
    <message>
        <source>Save record…</source>
        <extracomment>Button: copies the service record (a CSV file of every update) to a file the user chooses.</extracomment>
        <translation>記録を保存…</translation>
    </message>
    <message>
        <source>Save the service record</source>
        <extracomment>Title of the dialog that saves a copy of the service record.</extracomment>
        <translation>サービス記録を保存</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV ファイル (*.csv)</translation>
    </message>
</context>
<context>
    <name>ChosenFileLines</name>
    <message>
        <source>%1 · %2 bytes · SHA-256 %3…</source>
        <translation>%1 · %2 バイト · SHA-256 %3…</translation>
    </message>
    <message>
        <source>%1 is refused. %2</source>
        <translation>%1 は使用できません。%2</translation>
    </message>
</context>
<context>
    <name>CloseRefusal</name>
    <message>
        <source>Update in progress</source>
        <translation>更新中です</translation>
    </message>
    <message>
        <source>Closing now would leave the instrument half-written. Please wait until the update has ended.</source>
        <translation>今閉じると、機器への書き込みが途中で終わってしまいます。更新が終わるまでお待ちください。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>DFUUpdater</name>
    <message>
        <source>DFU Device: Not Detected</source>
        <translation>DFU デバイス: 未検出</translation>
    </message>
    <message>
        <source>DFU Device: Detected</source>
        <translation>DFU デバイス: 検出済み</translation>
    </message>
    <message>
        <source>DFU Device: %1 instruments detected. Connect one at a time.</source>
        <translation>DFU デバイス: %1 台の機器が検出されました。一度に 1 台だけ接続してください。</translation>
    </message>
    <message>
        <source>DFU Device: Not Detected..</source>
        <translation>DFU デバイス: 未検出..</translation>
    </message>
    <message>
        <source>DFU Device: Not Detected...</source>
        <translation>DFU デバイス: 未検出...</translation>
    </message>
    <message>
        <source>Firmware programming failed with error code: %1</source>
        <translation>ファームウェアの書き込みに失敗しました。エラーコード: %1</translation>
    </message>
    <message>
        <source>Update success! Please power cycle your device.</source>
        <translation>更新に成功しました。機器の電源を入れ直してください。</translation>
    </message>
    <message>
        <source>Erasing all memory...</source>
        <translation>全メモリを消去しています...</translation>
    </message>
    <message>
        <source>Memory erase failed with error code: %1</source>
        <translation>メモリの消去に失敗しました。エラーコード: %1</translation>
    </message>
    <message>
        <source>Memory erase successful! You can now program the device.</source>
        <translation>メモリの消去に成功しました。これで機器に書き込みできます。</translation>
    </message>
    <message>
        <source>Device restart failed with error code: %1</source>
        <translation>機器の再起動に失敗しました。エラーコード: %1</translation>
    </message>
    <message>
        <source>Device restart successful!</source>
        <translation>機器を再起動しました。</translation>
    </message>
    <message>
        <source>Install the driver: Hardware &gt; Install Driver.</source>
        <translation>ドライバーをインストールしてください: ハードウェア &gt; ドライバーをインストール。</translation>
    </message>
    <message>
        <source>DFU Device: Found but access was denied (%1).</source>
        <translation>DFU デバイス: 見つかりましたが、アクセスが拒否されました (%1)。</translation>
    </message>
    <message>
        <source>DFU Device: Found but busy (%1).</source>
        <translation>DFU デバイス: 見つかりましたが、使用中です (%1)。</translation>
    </message>
    <message>
        <source>Another program holds the instrument: close it and the update can go on.</source>
        <translation>別のプログラムが機器を使用しています。そのプログラムを閉じると更新を続行できます。</translation>
    </message>
    <message>
        <source>DFU Device: Found but cannot be opened (%1).</source>
        <translation>DFU デバイス: 見つかりましたが、開けません (%1)。</translation>
    </message>
    <message>
        <source>Unplug the instrument, plug it in again and check the cable.</source>
        <translation>機器を取り外して接続し直し、ケーブルを確認してください。</translation>
    </message>
    <message>
        <source>The udev rule %1 gives the user logged in at the machine access: check that it is installed, then plug the instrument in again.</source>
        <translation>udev ルール %1 が、このマシンにログインしているユーザーにアクセスを許可します。インストールされていることを確認してから、機器を接続し直してください。</translation>
    </message>
    <message>
        <source>The update stopped part way. The instrument stays in update mode and it is safe to try again: check the USB cable and press Try again.</source>
        <translation>更新が途中で止まりました。機器は更新モードのままなので、安全にやり直せます。USB ケーブルを確認して「再試行」を押してください。</translation>
    </message>
    <message>
        <source>The firmware file could not be used, and nothing was written: the instrument is unchanged. Choose the file again or another one.</source>
        <translation>ファームウェア ファイルを使用できなかったため、何も書き込まれていません。機器は変更されていません。ファイルを選び直すか、別のファイルを選択してください。</translation>
    </message>
    <message>
        <source>This user may not open the instrument, and nothing was written.</source>
        <translation>このユーザーには機器を開く権限がないため、何も書き込まれていません。</translation>
    </message>
    <message>
        <source>Another program holds the instrument, and nothing was written: close it and press Try again.</source>
        <translation>別のプログラムが機器を使用しているため、何も書き込まれていません。そのプログラムを閉じて「再試行」を押してください。</translation>
    </message>
    <message>
        <source>TessaroStation PRO found, running its firmware</source>
        <translation>TessaroStation PRO が見つかりました (ファームウェア実行中)</translation>
    </message>
    <message>
        <source>Switching to update mode...</source>
        <translation>更新モードに切り替え中...</translation>
    </message>
    <message>
        <source>Switching to update mode failed with error code: %1</source>
        <translation>更新モードへの切り替えに失敗しました。エラー コード: %1</translation>
    </message>
    <message>
        <source>TessaroStation PRO, in update mode</source>
        <translation>TessaroStation PRO (更新モード)</translation>
    </message>
    <message>
        <source>TessaroStation PRO, running its firmware</source>
        <translation>TessaroStation PRO (ファームウェア実行中)</translation>
    </message>
    <message>
        <source>TessaroStation PRO, serial %1, in update mode</source>
        <extracomment>%1 is the instrument&apos;s serial number.</extracomment>
        <translation>TessaroStation PRO、シリアル番号 %1 (更新モード)</translation>
    </message>
    <message>
        <source>TessaroStation PRO, serial %1, running its firmware</source>
        <translation>TessaroStation PRO、シリアル番号 %1 (ファームウェア実行中)</translation>
    </message>
    <message>
        <source>Switch to update mode restarts it in update mode, ready for the update.</source>
        <translation>「更新モードに切り替え」を押すと、機器が更新モードで再起動し、更新できる状態になります。</translation>
    </message>
    <message>
        <source>Serial %1. Switch to update mode restarts it in update mode, ready for the update.</source>
        <extracomment>%1 is the instrument&apos;s serial number.</extracomment>
        <translation>シリアル番号 %1。「更新モードに切り替え」を押すと、機器が更新モードで再起動し、更新できる状態になります。</translation>
    </message>
    <message>
        <source>Connect the instrument to this computer with its USB cable. An instrument that is running its firmware is switched to update mode from here.</source>
        <translation>機器を USB ケーブルでこのコンピューターに接続してください。ファームウェア実行中の機器は、ここから更新モードに切り替えられます。</translation>
    </message>
    <message>
        <source>The update stopped part way, and the instrument is not found now. Plug it back in: it comes back in update mode, and Try again is enabled once it is back.</source>
        <translation>更新が途中で止まり、現在機器が見つかりません。機器を接続し直してください。更新モードで戻り、戻ると「再試行」が有効になります。</translation>
    </message>
    <message>
        <source>Nothing was written: the instrument is unchanged and safe to unplug. One instrument in update mode is found now: press Try again.</source>
        <translation>何も書き込まれていません。機器は変更されておらず、安全に取り外せます。更新モードの機器が 1 台見つかりました。「再試行」を押してください。</translation>
    </message>
    <message>
        <source>Nothing was written: the instrument is unchanged and safe to unplug. Connect one instrument in update mode, and Try again is enabled once it is found.</source>
        <translation>何も書き込まれていません。機器は変更されておらず、安全に取り外せます。更新モードの機器を 1 台接続してください。見つかると「再試行」が有効になります。</translation>
    </message>
    <message>
        <source>The instrument stopped answering, and nothing was written: it is unchanged.</source>
        <translation>機器が応答しなくなりました。何も書き込まれておらず、機器は変更されていません。</translation>
    </message>
    <message>
        <source>The instrument answered with an error, and nothing was written: it is unchanged.</source>
        <translation>機器がエラーを返しました。何も書き込まれておらず、機器は変更されていません。</translation>
    </message>
    <message>
        <source>Press Try again. If the error comes back, unplug the instrument, plug it in again and try once more; if it still fails, contact service.</source>
        <translation>「再試行」を押してください。エラーが繰り返す場合は、機器を取り外して接続し直し、もう一度試してください。それでも失敗する場合は、サービス窓口にお問い合わせください。</translation>
    </message>
    <message>
        <source>Plug it back in, and Try again is enabled once it is found.</source>
        <translation>機器を接続し直してください。見つかると「再試行」が有効になります。</translation>
    </message>
    <message>
        <source>Attempt %1 · %2</source>
        <extracomment>%1 counts the updates started with this file on this instrument, %2 is when the last one started.</extracomment>
        <translation>%1 回目の試行 · %2</translation>
    </message>
    <message>
        <source>Nothing was written: the instrument is unchanged. Make room in the backup folder or make it writable, then press Try again.</source>
        <translation>何も書き込まれていません。機器は変更されていません。バックアップ フォルダーの空きを増やすか書き込み可能にしてから、「再試行」を押してください。</translation>
    </message>
    <message>
        <source>The backup %1 is damaged: it is no longer the image that was saved.</source>
        <translation>バックアップ %1 は破損しています。保存されたイメージと一致しません。</translation>
    </message>
    <message>
        <source>Nothing was written: the instrument is unchanged. Choose another backup.</source>
        <translation>何も書き込まれていません。機器は変更されていません。別のバックアップを選んでください。</translation>
    </message>
    <message>
        <source>Restore complete! Please power cycle your device.</source>
        <translation>復元が完了しました。機器の電源を入れ直してください。</translation>
    </message>
    <message>
        <source>Restoring the backup failed with error code: %1</source>
        <translation>バックアップの復元に失敗しました。エラーコード: %1</translation>
    </message>
</context>
<context>
    <name>DetailsDialog</name>
    <message>
        <source>Engine output of the last update</source>
        <extracomment>Title of the dialog that shows the log of the last update&apos;s programming run.</extracomment>
        <translation>前回の更新のエンジン出力</translation>
    </message>
    <message>
        <source>Copy</source>
        <extracomment>Button: copies the log to the clipboard.</extracomment>
        <translation>コピー</translation>
    </message>
    <message>
        <source>Close</source>
        <extracomment>Button: closes the log dialog.</extracomment>
        <translation>閉じる</translation>
    </message>
</context>
<context>
    <name>DriverInstallerNotice</name>
    <message>
        <source>Driver installer not found</source>
        <extracomment>Title of the message shown when Hardware &gt; Install Driver finds no installer beside the program.</extracomment>
        <translation>ドライバーのインストーラーが見つかりません</translation>
    </message>
    <message>
        <source>Driver installer could not be started</source>
        <extracomment>Title of the message shown when the installer is there but the system would not start it.</extracomment>
        <translation>ドライバーのインストーラーを起動できませんでした</translation>
    </message>
    <message>
        <source>&quot;KorvelinDfuDriverInstaller.exe&quot; is in %1, but the system refused to start it. Check that the file is complete and that programs may be run from that folder, then choose Hardware &gt; Install Driver again.</source>
        <extracomment>%1 is the folder that holds the program and the installer.</extracomment>
        <translation>「KorvelinDfuDriverInstaller.exe」は %1 にありますが、システムが起動を拒否しました。ファイルが完全であること、そのフォルダーからプログラムを実行できることを確認してから、もう一度 ハードウェア &gt; ドライバーをインストール を選んでください。</translation>
    </message>
    <message>
        <source>TessaroUpdate looks for &quot;KorvelinDfuDriverInstaller.exe&quot; in %2, but it is not there. That program installs the WinUSB driver for the instrument&apos;s boot loader (%1) and for the DFU interface of the running instrument. Place it beside TessaroUpdate.exe and choose Hardware &gt; Install Driver again.</source>
        <extracomment>%1 is the boot loader&apos;s device identifier, %2 the folder that holds the program. Keep the file names, the identifier and the menu&apos;s path as they are.</extracomment>
        <translation>TessaroUpdate は「KorvelinDfuDriverInstaller.exe」を %2 で探しましたが、見つかりませんでした。このプログラムは、装置のブートローダー (%1) と動作中の装置の DFU インターフェイスに WinUSB ドライバーをインストールします。TessaroUpdate.exe と同じフォルダーに置いてから、もう一度 ハードウェア &gt; ドライバーをインストール を選んでください。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ElapsedLabel</name>
    <message>
        <source>%1 elapsed</source>
        <extracomment>%1 is the time since the update started, as minutes:seconds.</extracomment>
        <translation>経過時間 %1</translation>
    </message>
</context>
<context>
    <name>EraseConfirmation</name>
    <message>
        <source>Erase all memory?</source>
        <extracomment>Title of the question asked before an update that erases the whole flash.</extracomment>
        <translation>すべてのメモリを消去しますか?</translation>
    </message>
    <message>
        <source>The update will wipe the instrument&apos;s whole flash, the settings stored above the firmware included. They cannot be brought back.</source>
        <translation>この更新では、ファームウェアの上に保存された設定も含め、機器のフラッシュ全体が消去されます。消去した設定は元に戻せません。</translation>
    </message>
    <message>
        <source>Erase and update</source>
        <extracomment>Button: confirms the update that erases the whole flash first.</extracomment>
        <translation>消去して更新</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>EraseSwitch</name>
    <message>
        <source>Erase all memory</source>
        <extracomment>Switch: erases the instrument&apos;s whole flash, not only the part the firmware needs.</extracomment>
        <translation>全メモリを消去</translation>
    </message>
    <message>
        <source>Wipes the whole flash, the settings stored above the firmware included.</source>
        <translation>ファームウェアの上に保存された設定も含め、フラッシュ全体を消去します。</translation>
    </message>
</context>
<context>
    <name>FirmwareCheck</name>
    <message>
        <source>The file %1 cannot be found.</source>
        <translation>ファイル %1 が見つかりません。</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>ファイルが空です。</translation>
    </message>
    <message>
        <source>The file cannot be read: %1</source>
        <translation>ファイルを読み込めません: %1</translation>
    </message>
    <message>
        <source>The file has %1 bytes, more than the instrument&apos;s application area holds (%2 bytes).</source>
        <translation>ファイルは %1 バイトあり、機器のアプリケーション領域の容量 (%2 バイト) を超えています。</translation>
    </message>
    <message>
        <source>It is too short to hold a vector table.</source>
        <translation>ベクターテーブルを格納するには短すぎます。</translation>
    </message>
    <message>
        <source>Its initial stack pointer %1 is not a word-aligned address from 0x20000000 to 0x20020000.</source>
        <translation>初期スタックポインター %1 が 0x20000000 から 0x20020000 までのワード境界のアドレスではありません。</translation>
    </message>
    <message>
        <source>Its reset handler %1 is not an odd (Thumb) address from 0x08000000 to 0x0807BFFF.</source>
        <translation>リセットハンドラー %1 が 0x08000000 から 0x0807BFFF までの奇数 (Thumb) アドレスではありません。</translation>
    </message>
    <message>
        <source>This file is not firmware for the TessaroStation PRO</source>
        <translation>このファイルは TessaroStation PRO 用のファームウェアではありません</translation>
    </message>
</context>
<context>
    <name>FirmwareFileDialog</name>
    <message>
        <source>Choose a firmware file</source>
        <translation>ファームウェアファイルを選択</translation>
    </message>
    <message>
        <source>Firmware Files (*.bin)</source>
        <translation>ファームウェアファイル (*.bin)</translation>
    </message>
</context>
<context>
    <name>HardwareMenuBar</name>
    <message>
        <source>Hardware</source>
        <extracomment>Menu of the instrument&apos;s hardware, which holds the driver installation.</extracomment>
        <translation>ハードウェア</translation>
    </message>
    <message>
        <source>Install Driver</source>
        <translation>ドライバーをインストール</translation>
    </message>
</context>
<context>
    <name>PrivateFirmwareCopy</name>
    <message>
        <source>The firmware could not be copied for the engine: %1</source>
        <translation>ファームウェアをエンジン用にコピーできませんでした: %1</translation>
    </message>
</context>
<context>
    <name>RestoreDialog</name>
    <message>
        <source>Restore a backup</source>
        <extracomment>Title of the dialog that lists the instrument&apos;s backups.</extracomment>
        <translation>バックアップの復元</translation>
    </message>
    <message>
        <source>%1 · firmware %2…</source>
        <extracomment>%1 is when the backup was taken, %2 the start of the SHA-256 of the firmware it holds.</extracomment>
        <translation>%1 · ファームウェア %2…</translation>
    </message>
    <message>
        <source>complete</source>
        <extracomment>A backup whose firmware carries the success flag.</extracomment>
        <translation>完全</translation>
    </message>
    <message>
        <source>incomplete firmware</source>
        <extracomment>A backup taken while the instrument held no complete firmware (no success flag).</extracomment>
        <translation>不完全なファームウェア</translation>
    </message>
    <message>
        <source>instrument %1</source>
        <extracomment>%1 is the serial number of the instrument a backup was taken from.
----------
How a backup&apos;s instrument is named in a question: %1 is its serial number.</extracomment>
        <translation>機器 %1</translation>
    </message>
    <message>
        <source>instrument without a serial number</source>
        <extracomment>A backup of an instrument that reported no serial number.</extracomment>
        <translation>シリアル番号のない機器</translation>
    </message>
    <message>
        <source>There is no backup yet. Every update saves one before it changes the instrument.</source>
        <translation>バックアップはまだありません。更新のたびに、機器を変更する前にバックアップが保存されます。</translation>
    </message>
    <message>
        <source>Restore</source>
        <extracomment>Button: writes the chosen backup back to the instrument.</extracomment>
        <translation>復元</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>A backup of another instrument</source>
        <extracomment>Title of the question asked before a backup of another instrument is written.</extracomment>
        <translation>別の機器のバックアップ</translation>
    </message>
    <message>
        <source>This backup was taken from %1, and the attached instrument reports no serial number, so it cannot be told whether they are the same. Restore it anyway? Its firmware and settings replace the attached instrument&apos;s.</source>
        <extracomment>%1 is the serial number of the instrument the backup was taken from (or a note that it had none).</extracomment>
        <translation>このバックアップは %1 から取得されたものです。接続中の機器はシリアル番号を報告しないため、同じ機器かどうか判断できません。それでも復元しますか? バックアップのファームウェアと設定が接続中の機器のものを置き換えます。</translation>
    </message>
    <message>
        <source>This backup was taken from %1, but the attached instrument is %2. Restore it anyway? Its firmware and settings replace the attached instrument&apos;s.</source>
        <extracomment>%1 is the serial number of the instrument the backup was taken from (or a note that it had none), %2 the attached instrument&apos;s.</extracomment>
        <translation>このバックアップは %1 から取得されたものですが、接続中の機器は %2 です。それでも復元しますか? バックアップのファームウェアと設定が接続中の機器のものを置き換えます。</translation>
    </message>
    <message>
        <source>an instrument without a serial number</source>
        <translation>シリアル番号のない機器</translation>
    </message>
    <message>
        <source>Restore anyway</source>
        <extracomment>Button: restores a backup of another instrument after all.</extracomment>
        <translation>復元する</translation>
    </message>
</context>
<context>
    <name>RestoreEntry</name>
    <message>
        <source>Restore a backup…</source>
        <extracomment>Button: lists the attached instrument&apos;s backups to write one back.</extracomment>
        <translation>バックアップを復元…</translation>
    </message>
</context>
<context>
    <name>RunningUpdate</name>
    <message>
        <source>Do not unplug the instrument until the update has ended.</source>
        <translation>更新が終わるまで機器を取り外さないでください。</translation>
    </message>
    <message>
        <source>%1 · %2% of the update</source>
        <extracomment>%1 is the stage of the update (such as Programming), %2 how much of the whole update is done.</extracomment>
        <translation>%1 · 更新の %2%</translation>
    </message>
</context>
<context>
    <name>StatusLines</name>
    <message>
        <source>Updating firmware...</source>
        <translation>ファームウェアを更新しています...</translation>
    </message>
    <message>
        <source>Restoring the backup...</source>
        <translation>バックアップを復元しています...</translation>
    </message>
</context>
<context>
    <name>UnansweredNotice</name>
    <message>
        <source>The instrument has not answered for %1 s. Do not unplug it.</source>
        <extracomment>%1 counts the seconds since the instrument last moved the update on.</extracomment>
        <translation>機器が %1 秒間応答していません。取り外さないでください。</translation>
    </message>
</context>
<context>
    <name>UpdateButtons</name>
    <message>
        <source>Switch to update mode</source>
        <extracomment>Button: restarts the instrument that runs its firmware in its boot loader, ready for an update.</extracomment>
        <translation>更新モードに切り替え</translation>
    </message>
    <message>
        <source>Update another instrument</source>
        <extracomment>Button after a successful update: clears the result for the next instrument, keeping the file and the erase choice.</extracomment>
        <translation>別の機器を更新</translation>
    </message>
    <message>
        <source>Try again</source>
        <extracomment>Button after a failed update: starts it again with the same file.</extracomment>
        <translation>再試行</translation>
    </message>
    <message>
        <source>Start Firmware Update</source>
        <translation>ファームウェア更新を開始</translation>
    </message>
    <message>
        <source>Locate firmware.bin</source>
        <extracomment>Button: opens the file dialog. firmware.bin is the file&apos;s name; keep it as it is.</extracomment>
        <translation>firmware.bin を選択</translation>
    </message>
    <message>
        <source>Choose another file</source>
        <translation>別のファイルを選択</translation>
    </message>
    <message>
        <source>Details</source>
        <extracomment>Button: opens the log of the last update.</extracomment>
        <translation>詳細</translation>
    </message>
</context>
<context>
    <name>UpdateProgressBar</name>
    <message>
        <source>Stopped: %1</source>
        <extracomment>What a screen reader hears of the bar after a failed update; %1 is the stage and how much was done.</extracomment>
        <translation>停止: %1</translation>
    </message>
</context>
<context>
    <name>UpdateWords</name>
    <message>
        <source>Erasing all memory, up to %1 s</source>
        <extracomment>While the whole flash is erased in one go: %1 is the longest it may take, in seconds.</extracomment>
        <translation>全メモリを消去しています（最大 %1 秒）</translation>
    </message>
    <message>
        <source>Erasing</source>
        <extracomment>Stage of an update: the instrument&apos;s flash is being erased.</extracomment>
        <translation>消去中</translation>
    </message>
    <message>
        <source>Programming</source>
        <extracomment>Stage of an update: the firmware is being written to the instrument.</extracomment>
        <translation>書き込み中</translation>
    </message>
    <message>
        <source>Verifying</source>
        <extracomment>Stage of an update: the written firmware is being read back and compared.</extracomment>
        <translation>検証中</translation>
    </message>
    <message>
        <source>Writing the success flag</source>
        <extracomment>Stage of an update: the mark that tells the boot loader the firmware is complete.</extracomment>
        <translation>成功フラグを書き込み中</translation>
    </message>
    <message>
        <source>Reading</source>
        <extracomment>Stage of an update: the instrument&apos;s memory is being read.</extracomment>
        <translation>読み取り中</translation>
    </message>
    <message>
        <source>Comparing</source>
        <extracomment>Stage of an update: what was read is being compared with the file.</extracomment>
        <translation>比較中</translation>
    </message>
    <message>
        <source>Updating</source>
        <extracomment>Stage of an update that is none of the named ones.</extracomment>
        <translation>更新中</translation>
    </message>
    <message>
        <source>%1 of %2 pages differ</source>
        <extracomment>%1 is how many of the instrument&apos;s flash pages differ from the file, %2 how many pages the file covers.</extracomment>
        <translation>%2 ページ中 %1 ページが異なります</translation>
    </message>
    <message>
        <source>Verified: %1 of %2 pages were rewritten</source>
        <extracomment>After a successful update: %1 pages were erased, written and read back, of the %2 pages the file covers.</extracomment>
        <translation>検証済み: %2 ページ中 %1 ページを書き換えました</translation>
    </message>
    <message>
        <source>Already up to date.</source>
        <extracomment>After a successful update that found the instrument already holding this firmware and rewrote nothing.</extracomment>
        <translation>すでに最新の状態です。</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>TessaroStation PRO Firmware Updater v%1</source>
        <extracomment>%1 is the application&apos;s version, such as 0.1.3.</extracomment>
        <translation>TessaroStation PRO ファームウェア アップデーター v%1</translation>
    </message>
</context>
</TS>
