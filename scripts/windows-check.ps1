# Checks vanto-ai.exe on a real Windows machine with the real WebView2
# runtime: serves a small web application on http://localhost:3001/, starts
# the executable, checks its window, that the application's bridge call is
# refused with the exact text, and that closing the window ends it with 0.
#
#   powershell -ExecutionPolicy Bypass -File scripts\windows-check.ps1 -Exe path\to\vanto-ai.exe
#
# Needs nothing but Windows PowerShell 5.1 (or PowerShell 7) and the
# WebView2 runtime. Port 3001 must be free. See docs/windows.md.
param(
  [Parameter(Mandatory = $true)][string]$Exe,
  [int]$TimeoutSeconds = 60
)
$ErrorActionPreference = 'Stop'

Add-Type @'
using System;
using System.Runtime.InteropServices;
public static class VantoCheckWin32 {
  [StructLayout(LayoutKind.Sequential)] public struct RECT { public int Left, Top, Right, Bottom; }
  [DllImport("user32.dll")] public static extern bool GetClientRect(IntPtr hwnd, out RECT rect);
  [DllImport("user32.dll")] public static extern bool IsWindowVisible(IntPtr hwnd);
  [DllImport("user32.dll")] public static extern uint GetDpiForWindow(IntPtr hwnd);
}
'@

$failures = 0
function Check([bool]$ok, [string]$what) {
  if ($ok) { Write-Host "ok: $what" } else { Write-Host "FAIL: $what" -ForegroundColor Red; $script:failures++ }
}

# The web application: one page that asks the shell for its version and
# reports what came back.
$page = @'
<!doctype html><meta charset="utf-8"><title>check</title><body>checking</body>
<script>
function report(outcome, value) {
  fetch('/result', {method: 'POST', body: JSON.stringify({outcome: outcome, value: String(value)})});
}
window.addEventListener('load', function () {
  var shell = window.__SHELL_INTERNALS__;
  if (!shell) { report('no-bridge', ''); return; }
  shell.invoke('plugin:app|version').then(function (v) { report('resolved', v); },
                                          function (e) { report('rejected', e); });
});
</script>
'@

$listener = New-Object System.Net.HttpListener
$listener.Prefixes.Add('http://localhost:3001/')
$listener.Start()
Write-Host 'serving http://localhost:3001/'

$process = Start-Process -FilePath $Exe -PassThru
$result = $null
$deadline = (Get-Date).AddSeconds($TimeoutSeconds)
try {
  while ($result -eq $null -and (Get-Date) -lt $deadline) {
    $pending = $listener.GetContextAsync()
    while (-not $pending.Wait(250)) {
      if ((Get-Date) -ge $deadline) { break }
    }
    if (-not $pending.IsCompleted) { break }
    $context = $pending.Result
    $request = $context.Request
    $response = $context.Response
    if ($request.HttpMethod -eq 'POST' -and $request.Url.AbsolutePath -eq '/result') {
      $reader = New-Object System.IO.StreamReader($request.InputStream)
      $result = $reader.ReadToEnd() | ConvertFrom-Json
      $response.StatusCode = 204
    } else {
      $bytes = [System.Text.Encoding]::UTF8.GetBytes($page)
      $response.ContentType = 'text/html; charset=utf-8'
      $response.OutputStream.Write($bytes, 0, $bytes.Length)
    }
    $response.Close()
  }

  # The window.
  $process.Refresh()
  $hwnd = $process.MainWindowHandle
  Check ($hwnd -ne [IntPtr]::Zero) 'the executable has a main window'
  if ($hwnd -ne [IntPtr]::Zero) {
    Check ($process.MainWindowTitle -eq 'VANTO AI') "the window is titled VANTO AI ($($process.MainWindowTitle))"
    Check ([VantoCheckWin32]::IsWindowVisible($hwnd)) 'the window is visible'
    $rect = New-Object VantoCheckWin32+RECT
    [void][VantoCheckWin32]::GetClientRect($hwnd, [ref]$rect)
    $scale = [VantoCheckWin32]::GetDpiForWindow($hwnd) / 96.0
    $w = $rect.Right - $rect.Left; $h = $rect.Bottom - $rect.Top
    Check ($w -eq [math]::Round(1280 * $scale) -and $h -eq [math]::Round(840 * $scale)) `
      "the client area is 1280 x 840 at scale $scale ($w x $h)"
  }

  # The bridge call of the web application.
  Check ($result -ne $null) 'the web application loaded and reported its bridge call'
  if ($result -ne $null) {
    $expected = 'Command plugin:app|version not allowed by ACL'
    Check ($result.outcome -eq 'rejected' -and $result.value -eq $expected) `
      "the web application's call is refused: `"$($result.value)`""
  }

  # Closing the window ends the process with status 0.
  [void]$process.CloseMainWindow()
  Check ($process.WaitForExit(15000)) 'the process ended after its window was closed'
  if ($process.HasExited) { Check ($process.ExitCode -eq 0) "exit status $($process.ExitCode)" }
} finally {
  $listener.Stop()
  if (-not $process.HasExited) { Stop-Process -Id $process.Id -Force }
}

if ($failures -gt 0) { Write-Host "$failures check(s) failed"; exit 1 }
Write-Host 'PASS'
