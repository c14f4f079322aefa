<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CommandLine</name>
    <message>
        <source>%1: %2
Try &apos;%1 --help&apos;.
</source>
        <translation>%1：%2
请运行 &apos;%1 --help&apos; 查看用法。
</translation>
    </message>
    <message>
        <source>--start and --replay both start the window: give one</source>
        <translation>--start 和 --replay 都会启动窗口，只能给一个</translation>
    </message>
    <message>
        <source>the folder of the --record file &apos;%1&apos; does not exist: make it first</source>
        <translation>--record 的文件“%1”所在的文件夹不存在，请先建好</translation>
    </message>
    <message>
        <source>--%1 needs a file name</source>
        <translation>--%1 后面要给文件名</translation>
    </message>
    <message>
        <source>--market given more than once</source>
        <translation>--market 给了不止一次</translation>
    </message>
    <message>
        <source>unknown market &apos;%1&apos;: use SH or SZ</source>
        <translation>不认识的市场“%1”，请用 SH（上海）或 SZ（深圳）</translation>
    </message>
    <message>
        <source>one stock at a time: &apos;%1&apos;</source>
        <translation>一次只能看一只股票，这里给了“%1”</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a stock: give six digits, or sh or sz and six digits (600519, sh600519, sz002066)</source>
        <translation>“%1”不是股票代码，请给六位数字，或 sh、sz 加六位数字（600519、sh600519、sz002066）</translation>
    </message>
    <message>
        <source>&apos;%1&apos; and --market %2 name two markets</source>
        <translation>“%1”和 --market %2 说的是两个不同的市场</translation>
    </message>
    <message>
        <source>--record and --replay cannot be used together: a replay is not recorded again</source>
        <translation>--record 和 --replay 不能一起用：回放的内容不会再被记录</translation>
    </message>
    <message>
        <source>--speed goes with --replay</source>
        <translation>--speed 要和 --replay 一起用</translation>
    </message>
    <message>
        <source>--speed must be 1, 5, 20 or max, not &quot;%1&quot;</source>
        <translation>--speed 只能是 1、5、20 或 max，不能是“%1”</translation>
    </message>
    <message>
        <source>Usage: %1 [CODE | sh600519 | sz002066] [--market SH|SZ] [--start]
       %1 [--record FILE | --replay FILE [--speed 1|5|20|max]]
       %1 [--alert CONDITION]... [--watch SYMBOLS]

Watches one Shanghai or Shenzhen stock in real time.

Arguments:
  CODE                a six-digit stock code for the code box, alone or after
                      its market: sh600519 (Shanghai), sz002066 (Shenzhen)

Options:
  -m, --market SH|SZ  the market button to select (SZ when not given)
  -s, --start         press 获取数据 once the window is shown
  --record FILE       record every answer of the session to FILE
  --replay FILE       replay the recording FILE once the window is shown
  --speed 1|5|20|max  the replay&apos;s pace: as recorded, 5 or 20 times as fast, or
                      as fast as the window refreshes (1 when not given)
  --alert CONDITION   an alert (提醒) on the stock given, for this session;
                      repeatable: &apos;price&gt;=10.05&apos;, &apos;price&lt;=9.90&apos;,
                      &apos;change&gt;=2%&apos;, &apos;change&lt;=-2%&apos;
  --watch SYMBOLS     add stocks to the 自选股 list and open it: comma-separated,
                      sh600000,sz000001 or bare codes (600000: 6, 5 and 9 are
                      Shanghai&apos;s, 0, 1, 2 and 3 Shenzhen&apos;s)
  -h, --help          show this help and exit
  -v, --version       show the version and exit

Environment:
  DUVANTO_QUOTE_SERVICE  address of another quote service (ends in /list=)
  DUVANTO_SUGGEST_SERVICE  address of the stock suggestions (ends in /suggest/;
                         default: beside the quote service&apos;s)
  DUVANTO_STOCK_INDEX    the file of stocks the code box completes from offline
  QT_LOGGING_RULES       e.g. &quot;duvanto.net.warning=false&quot; or &quot;duvanto.*=false&quot;

Without arguments the window starts with code 002066 on SZ and waits.
A malformed command line exits with status 2 and opens no window.
</source>
        <translation>用法：%1 [代码 | sh600519 | sz002066] [--market SH|SZ] [--start]
      %1 [--record 文件 | --replay 文件 [--speed 1|5|20|max]]
      %1 [--alert 条件]... [--watch 股票]

实时查看一只沪深股票的行情。

参数：
  代码                六位股票代码，填进代码框；可在前面加上市场：
                      sh600519（上海）、sz002066（深圳）

选项：
  -m, --market SH|SZ  选中的市场（不给时为 SZ，深圳）
  -s, --start         窗口出现后按下 获取数据
  --record 文件       把这次运行收到的每个行情记录到 文件
  --replay 文件       窗口出现后回放行情记录 文件
  --speed 1|5|20|max  回放速度：按记录时的节奏、快 5 倍、快 20 倍，
                      或者窗口刷新得多快就放多快（不给时为 1）
  --alert 条件        给所选股票加一条提醒，只在这次运行有效；可以给多条：
                      &apos;price&gt;=10.05&apos;（最新价 ≥ 10.05）、&apos;price&lt;=9.90&apos;、
                      &apos;change&gt;=2%&apos;（涨跌幅 ≥ 2%）、&apos;change&lt;=-2%&apos;
  --watch 股票        把股票加进自选股并打开自选股窗口：用逗号隔开，
                      sh600000,sz000001，或只写代码（600000：6、5、9 开头
                      的是上海的，0、1、2、3 开头的是深圳的）
  -h, --help          显示这段帮助后退出
  -v, --version       显示版本号后退出

环境变量：
  DUVANTO_QUOTE_SERVICE  换用另一个行情服务的地址（以 /list= 结尾）
  DUVANTO_SUGGEST_SERVICE  股票联想服务的地址（以 /suggest/ 结尾；
                         默认在行情服务旁边）
  DUVANTO_STOCK_INDEX    代码框离线补全用的股票列表文件
  QT_LOGGING_RULES       例如 &quot;duvanto.net.warning=false&quot; 或 &quot;duvanto.*=false&quot;

不带参数时，窗口以深圳 002066 打开，等你按 获取数据。
命令行写错时以状态码 2 退出，不打开窗口。
</translation>
    </message>
    <message>
        <source>--watch: &apos;%1&apos; is not a stock: give sh or sz and six digits, or a code of either market (sh600000, sz000001, 600000)</source>
        <translation>--watch：“%1”不是股票代码，请给 sh 或 sz 加六位数字，或只给代码（sh600000、sz000001、600000）</translation>
    </message>
    <message>
        <source>--watch: more than %1 stocks</source>
        <translation>--watch：股票超过 %1 只</translation>
    </message>
</context>
</TS>
