-- Lumo bus messages in Wireshark: the dissector of link type 147 (LINKTYPE_USER0), the
-- bus messages of a capture the tester wrote as pcapng (lumo-cli pcapng, monitor --pcapng,
-- "Uložit záznam jako pcapng…") or that lumo-extcap delivers live, and of link type 148
-- (LINKTYPE_USER1), the link's own events ("link <text>" or "lost <text>", UTF-8).
--
-- A message: byte 0 kind, 1 Komu, 2 Odkud, 3 Delka (the total length, check byte
-- included), 4 UID, 5 .. Delka-2 parameters, Delka-1 the check byte: the low 8 bits of
-- the sum of bytes 0 .. Delka-2. Multi-byte values: Long and Double values, the Extended
-- EID and an Extended entry's 4-byte value low byte first; the configuration fields
-- DevType, RandID and LumoVar value high byte first.
--
-- The packet's bytes are untrusted: nothing is read beyond what arrived, and a message
-- that arrived cut short or whose Delka is below 6 is shown as far as it goes.
--
-- Install: copy this file into the personal plugin folder (~/.local/lib/wireshark/plugins)
-- or the global one; or run tshark -X lua_script:lumo.lua. The name tables (DevTypes.txt,
-- Extended.txt) are read from the folder named in the preference lumo.tabulky.

local lumo = Proto("lumo", "Lumo sběrnice")
local udalost = Proto("lumo_udalost", "Lumo událost spojení")

-- Kind codes (byte 0) and their names as the log writes them.
local kinds = {
    [1] = "Config",
    [2] = "Accept",
    [3] = "Byte",
    [4] = "Array",
    [5] = "Question",
    [6] = "Answer",
    [7] = "ConfigAnswer",
    [8] = "BufferFull",
    [9] = "RepeatNA",
    [10] = "Wait",
    [11] = "Double",
    [12] = "Error",
    [13] = "Long",
    [14] = "Line",
    [15] = "Extended",
    [16] = "Text",
}

-- Sub-command codes (byte 5 of Config and ConfigAnswer) and their names.
local subcommands = {
    [0] = "cfgFailed",
    [1] = "cfgInitConfig",
    [2] = "cfgStopConfig",
    [3] = "cfgWriteEE",
    [4] = "cfgReadEE",
    [5] = "cfgWriteI2C",
    [6] = "cfgReadI2C",
    [7] = "cfgOK",
    [8] = "cfgData",
    [9] = "cfgGetID",
    [10] = "cfgID",
    [11] = "cfgReset",
    [12] = "cfgHardware",
    [13] = "cfgEraseFlash",
    [14] = "cfgWriteFlash",
    [15] = "cfgReadFlash",
    [16] = "cfgWriteReg",
    [17] = "cfgReadReg",
    [18] = "cfgMakeAccess",
    [19] = "cfgAccessed",
    [20] = "cfgGetVersion",
    [21] = "cfgVersion",
    [22] = "cfgWriteExtMem",
    [23] = "cfgReadExtMem",
    [24] = "cfgChangeID",
    [25] = "cfgEraseExtMem",
    [26] = "cfgWriteFlash32",
    [27] = "cfgReadFlash32",
    [28] = "cfgDescription",
    [29] = "cfgProgress",
    [30] = "cfgFindFirstFile",
    [31] = "cfgFindNextFile",
    [32] = "cfgChDir",
    [33] = "cfgFileInfo",
    [34] = "cfgOpenFile",
    [35] = "cfgCloseFile",
    [36] = "cfgReadFile",
    [37] = "cfgWriteFile",
    [38] = "cfgEraseFile",
    [39] = "cfgLoadMemory",
    [40] = "cfgWriteMemory",
    [41] = "cfgClearMemory",
    [42] = "cfgRandChangeID",
    [43] = "cfgReadLumoVar",
    [44] = "cfgWriteLumoVar",
    [45] = "cfgPripojeniAudio",
    [46] = "cfgDefaultConfig",
    [47] = "cfgTestConnQuality",
    [48] = "cfgPing",
    [49] = "cfgClear",
    [255] = "cfgNotSupported",
}

local KIND_CONFIG, KIND_ACCEPT, KIND_BYTE, KIND_ARRAY = 1, 2, 3, 4
local KIND_ANSWER, KIND_CONFIG_ANSWER, KIND_WAIT, KIND_DOUBLE = 6, 7, 10, 11
local KIND_ERROR, KIND_LONG, KIND_LINE, KIND_EXTENDED, KIND_TEXT = 12, 13, 14, 15, 16
local MIN_LENGTH = 6

local f = lumo.fields
f.kind = ProtoField.string("lumo.kind", "Typ")
f.kind_code = ProtoField.uint8("lumo.kind.code", "Kód typu", base.HEX)
f.komu = ProtoField.uint8("lumo.komu", "Komu", base.HEX)
f.odkud = ProtoField.uint8("lumo.odkud", "Odkud", base.HEX)
f.delka = ProtoField.uint8("lumo.delka", "Delka", base.HEX)
f.uid = ProtoField.uint8("lumo.uid", "UID", base.HEX)
f.params = ProtoField.bytes("lumo.params", "Parametry", base.SPACE)
f.crc = ProtoField.uint8("lumo.crc", "CRC", base.HEX)
f.crc_status = ProtoField.string("lumo.crc.status", "Stav CRC")
f.crc_computed = ProtoField.uint8("lumo.crc.computed", "Součet bajtů", base.HEX)
f.received = ProtoField.uint32("lumo.received", "Přijato bajtů")
f.cfg = ProtoField.string("lumo.cfg", "Podpříkaz")
f.cfg_code = ProtoField.uint8("lumo.cfg.code", "Kód podpříkazu", base.HEX)
f.byte_id = ProtoField.uint8("lumo.byte.id", "ByteID", base.HEX)
f.byte_value = ProtoField.uint8("lumo.byte.value", "Value", base.HEX)
f.long_id = ProtoField.uint8("lumo.long.id", "LongID", base.HEX)
f.long_value = ProtoField.uint32("lumo.long.value", "Value", base.HEX_DEC)
f.double_id = ProtoField.uint8("lumo.double.id", "DoubleID", base.HEX)
f.double_value = ProtoField.float("lumo.double.value", "Value")
f.eid = ProtoField.uint16("lumo.eid", "EID", base.HEX)
f.eid_name = ProtoField.string("lumo.eid.name", "Jméno EID")
f.text = ProtoField.string("lumo.text", "Text")
f.wait_ms = ProtoField.uint8("lumo.wait", "Čekat (ms)")
f.data = ProtoField.bytes("lumo.data", "Data", base.SPACE)
f.hwdelta = ProtoField.string("lumo.hwdelta", "HWDelta")

local ex_bad_crc = ProtoExpert.new("lumo.crc.bad", "Chybný kontrolní součet", expert.group.CHECKSUM, expert.severity.ERROR)
local ex_cut = ProtoExpert.new("lumo.cut", "Zpráva přijata neúplná", expert.group.MALFORMED, expert.severity.ERROR)
local ex_short = ProtoExpert.new("lumo.delka.short", "Delka menší než 6", expert.group.MALFORMED, expert.severity.ERROR)
lumo.experts = { ex_bad_crc, ex_cut, ex_short }

lumo.prefs.tabulky = Pref.string("Složka tabulek jmen", "",
    "Složka se soubory DevTypes.txt a Extended.txt (prázdná: bez jmen)")

local ef = udalost.fields
ef.druh = ProtoField.string("lumo_udalost.druh", "Druh")
ef.text = ProtoField.string("lumo_udalost.text", "Text")

-- ---- Name tables ---------------------------------------------------------------------
-- "HEX=text" lines; the position of an Extended.txt line is its EID.

local devtypes = {}       -- code -> name (the last line with that code)
local extended = {}       -- EID -> { type = n, fields = { "Name", "field", ... } }

local function split_fields(text)
    local out = {}
    local from = 1
    while true do
        local at = string.find(text, ";", from, true)
        if not at then
            out[#out + 1] = string.sub(text, from)
            return out
        end
        out[#out + 1] = string.sub(text, from, at - 1)
        from = at + 1
    end
end

local function read_table(path)
    local lines = {}
    local file = io.open(path, "rb")
    if not file then
        return lines
    end
    for line in file:lines() do
        line = string.gsub(line, "\r$", "")
        local code, text = string.match(line, "^(%x*)=([^=]*)")
        if code then
            lines[#lines + 1] = { code = tonumber(code ~= "" and code or "0", 16), text = text }
        end
    end
    file:close()
    return lines
end

local function load_tables()
    devtypes, extended = {}, {}
    local folder = lumo.prefs.tabulky
    if folder == nil or folder == "" then
        return
    end
    for _, l in ipairs(read_table(folder .. "/DevTypes.txt")) do
        devtypes[l.code] = l.text
    end
    for i, l in ipairs(read_table(folder .. "/Extended.txt")) do
        extended[i - 1] = { type = l.code % 256, fields = split_fields(l.text) }
    end
end

function lumo.init()
    load_tables()
end

function lumo.prefs_changed()
    load_tables()
end

-- ---- The log line ---------------------------------------------------------------------

-- A byte of a text as the log shows it: a control character as \xHH, any other byte
-- as it is (the texts are UTF-8).
local function show_char(c)
    if c < 32 then
        return string.format("\\x%02X", c)
    end
    return string.char(c)
end

-- A single-precision value with three decimals; no fixed-point form for the others.
local function show_float(v)
    if v ~= v then
        return "NaN"
    elseif v == math.huge then
        return "Inf"
    elseif v == -math.huge then
        return "-Inf"
    end
    return string.format("%.3f", v)
end

-- The message's bytes as far as they arrived and Delka counts: reads outside give nil.
local function reader(tvb)
    local count = tvb:captured_len()
    local delka = count > 3 and tvb(3, 1):uint() or 0
    -- Without its Delka, a message is read as far as it arrived.
    local limit = count > 3 and math.min(count, delka) or count
    local r = {}
    function r.byte(i)
        if i < limit then
            return tvb(i, 1):uint()
        end
        return nil
    end
    function r.h(i)
        local b = r.byte(i)
        return b and string.format("%02X", b) or "??"
    end
    function r.d(i)
        local b = r.byte(i)
        return b and tostring(b) or "??"
    end
    -- Bytes from i up to the check byte, each with a space after it.
    function r.bytes_from(i)
        local out = {}
        for k = i, math.min(delka - 2, count - 1) do
            out[#out + 1] = string.format("%02X ", tvb(k, 1):uint())
        end
        return table.concat(out)
    end
    function r.chars_from(i)
        local out = {}
        for k = i, math.min(delka - 2, count - 1) do
            out[#out + 1] = show_char(tvb(k, 1):uint())
        end
        return table.concat(out)
    end
    -- The characters from i up to the first zero byte (or the check byte).
    function r.text_at(i)
        local out = {}
        local stop = math.min(delka - 2, count - 1)
        for k = i, stop do
            local b = tvb(k, 1):uint()
            if b == 0 then
                break
            end
            out[#out + 1] = show_char(b)
        end
        return table.concat(out)
    end
    function r.ok_failed(i)
        return r.byte(i) == 1 and "OK" or "Failed"
    end
    function r.float_at(i)
        if i + 3 < limit then
            return show_float(tvb(i, 4):le_float())
        end
        return "??"
    end
    r.count, r.delka = count, delka
    return r
end

-- Config and ConfigAnswer bodies by sub-command, as the log writes them.
local config_bodies = {
    [1] = function(r) return " InitConfig " .. r.h(6) .. " " .. r.h(7) .. " " end,
    [2] = function(r) return " StopConfig " end,
    [3] = function(r) return " WriteEE Adresa=" .. r.h(7) .. r.h(6) .. " Délka=" .. r.h(8) .. " Data=" .. r.bytes_from(9) end,
    [4] = function(r) return " ReadEE Adresa=" .. r.h(7) .. r.h(6) .. " Délka=" .. r.h(8) end,
    [5] = function(r) return " Write I2C " .. r.bytes_from(6) end,
    [6] = function(r) return " Read I2C Adresa=" .. r.h(6) .. " Délka=" .. r.h(7) end,
    [9] = function(r) return " GetID " end,
    [11] = function(r) return " Reset " end,
    [12] = function(r) return " Hardware: " .. r.bytes_from(6) end,
    [13] = function(r) return " EraseFlash Adresa=" .. r.h(7) .. r.h(6) .. " Délka=" .. r.h(8) end,
    [14] = function(r) return " WriteFlash Adresa=" .. r.h(7) .. r.h(6) .. " Délka=" .. r.h(8) .. " Data=" .. r.bytes_from(9) end,
    [15] = function(r) return " ReadFlash Adresa=" .. r.h(7) .. r.h(6) .. " Délka=" .. r.h(8) end,
    [16] = function(r) return " WriteReg Adresa=" .. r.h(7) .. r.h(6) .. " Hodnota=" .. r.h(9) end,
    [17] = function(r) return " ReadReg Adresa=" .. r.h(7) .. r.h(6) end,
    [20] = function(r) return " GetVersion " end,
    [22] = function(r) return " Write ExtMem Adresa=" .. r.h(9) .. r.h(8) .. r.h(7) .. r.h(6) .. " Délka=" .. r.h(10) .. " Data=" .. r.bytes_from(11) end,
    [23] = function(r) return " Read ExtMem Adresa=" .. r.h(7) .. r.h(6) .. " Délka=" .. r.h(8) end,
    [25] = function(r) return " Erase ExtMem " end,
    [26] = function(r) return " WriteFlash32 Adresa=" .. r.h(9) .. r.h(8) .. r.h(7) .. r.h(6) .. " Délka=" .. r.h(10) .. " Data=" .. r.bytes_from(11) end,
    [27] = function(r) return " ReadFlash32 Adresa=" .. r.h(9) .. r.h(8) .. r.h(7) .. r.h(6) .. " Délka=" .. r.h(10) end,
    [28] = function(r) return " Description " end,
    [29] = function(r) return " Progress: " .. r.d(6) .. " " end,
    [31] = function(r) return " ListNextFile " end,
    [32] = function(r) return " ChDir: " .. r.text_at(6) .. " " end,
    [34] = function(r) return " OpenFile: " .. r.text_at(10) .. " Mode=" .. r.text_at(6) .. " " end,
    [35] = function(r) return " CloseFile " end,
    [36] = function(r) return " ReadFile FileStamp=" .. r.h(6) .. " Delka=" .. r.h(7) .. " " end,
    [37] = function(r) return " WriteFile FileStamp=" .. r.h(6) .. " Delka=" .. r.h(7) .. " Data=" .. r.bytes_from(8) .. " " end,
    [38] = function(r) return " EraseFile: " .. r.text_at(6) .. " " end,
    [40] = function(r) return " WriteMemory Adresa=" .. r.h(7) .. r.h(6) .. " Délka=" .. r.h(8) .. " Data=" .. r.bytes_from(9) end,
    [42] = function(r) return " RandChangeID: RandID=" .. r.h(6) .. r.h(7) .. r.h(8) .. r.h(9) .. " NewID=" .. r.h(10) .. " " end,
    [43] = function(r) return " ReadLumoVar: No=" .. r.h(6) end,
    [44] = function(r) return " WriteLumoVar:  No=" .. r.h(6) .. " Val=" .. r.h(8) .. r.h(7) .. " " end,
    [45] = function(r) return " TestAudio " end,
    [46] = function(r) return " DefaultConfig " end,
    [47] = function(r) return " TestConnQuality Delka=" .. r.h(6) .. " Data:" .. r.bytes_from(7) end,
    [48] = function(r) return " Ping Na=" .. r.h(6) end,
    [49] = function(r) return " Clear  ParamType=" .. r.h(6) .. " " end,
}
local config_answer_bodies = {
    [0] = function(r) return " Failed " end,
    [4] = function(r) return " Read EEPROM Adresa=" .. r.h(7) .. r.h(6) .. " Délka=" .. r.h(8) .. " Data=" .. r.bytes_from(9) end,
    [6] = function(r) return " Read I2C " .. r.bytes_from(6) end,
    [7] = function(r) return " OK " end,
    [8] = function(r) return " Data Adresa=" .. r.h(7) .. r.h(6) .. " Délka=" .. r.h(8) .. " Data=" .. r.bytes_from(9) end,
    [12] = function(r) return " Hardware: " .. r.bytes_from(6) end,
    [14] = function(r) return " Write FLASH OK " end,
    [15] = function(r) return " Read FLASH Adresa=" .. r.h(7) .. r.h(6) .. " Délka=" .. r.h(8) .. " Data=" .. r.bytes_from(9) end,
    [17] = function(r) return " Read REG Adresa=" .. r.h(7) .. r.h(6) .. " Hodnota=" .. r.h(9) .. " " end,
    [19] = function(r) return " Accessed " end,
    [23] = function(r) return " Read ExtMem Adresa=" .. r.h(9) .. r.h(8) .. r.h(7) .. r.h(6) .. " Délka=" .. r.h(10) .. " Data=" .. r.bytes_from(11) end,
    [26] = function(r) return " WriteFlash32 OK " end,
    [27] = function(r) return " ReadFlash32 Adresa=" .. r.h(9) .. r.h(8) .. r.h(7) .. r.h(6) .. " Délka=" .. r.h(10) .. " Data=" .. r.bytes_from(11) end,
    [32] = function(r) return " ChDir " .. r.ok_failed(6) .. " " end,
    [34] = function(r) return " OpenFile " .. r.ok_failed(6) .. " " end,
    [35] = function(r) return " CloseFile " .. r.ok_failed(6) .. " " end,
    [36] = function(r) return " ReadFile FileStamp=" .. r.h(6) .. " Delka=" .. r.h(7) .. " Data=" .. r.bytes_from(8) .. " " end,
    [37] = function(r) return " WriteFile FileStamp=" .. r.h(6) .. " Delka=" .. r.h(7) .. " Data=" .. r.bytes_from(8) .. " " end,
    [38] = function(r) return " EraseFile " .. r.ok_failed(6) .. " " end,
    [39] = function(r) return " Memory loaded " end,
    [40] = function(r) return " Memory written " end,
    [41] = function(r) return " Memory cleared " end,
    [43] = function(r) return " ReadLumoVar: No=" .. r.h(6) .. " Value=" .. r.h(8) .. r.h(7) .. " " end,
    [45] = function(r) return " TestAudio " .. r.ok_failed(6) .. " " end,
    [47] = function(r) return " TestConnQuality Data:" .. r.bytes_from(6) end,
    [255] = function(r) return " Not supported " end,
}

-- Device-type name of a cfgID answer (code: byte 6 + 256 * byte 7), or "(XXXX) ".
local function devtype_names(r)
    local lo, hi = r.byte(6), r.byte(7)
    if not lo or not hi then
        return "(????) "
    end
    local name = devtypes[lo + 256 * hi]
    if name then
        return name .. " "
    end
    return string.format("(%02X%02X) ", hi, lo)
end

config_answer_bodies[10] = function(r)
    local body = " ID DevType=" .. devtype_names(r)
    if r.delka >= 13 then
        body = body .. "RandID=" .. r.h(8) .. r.h(9) .. r.h(10) .. r.h(11) .. " "
    end
    return body
end

config_answer_bodies[21] = function(r)
    local day = r.byte(7)
    return " Version " .. r.d(9) .. "." .. r.d(8) .. ".20" .. ((day and day < 10) and "0" or "") .. r.d(7) .. " "
end

local function config_body(r, bodies)
    local code = r.byte(5)
    if not code then
        return " ?<0x??>:"
    end
    local body = bodies[code]
    if body then
        return body(r)
    end
    return " ?<0x" .. string.format("%02X", code) .. ">:" .. r.bytes_from(6)
end

-- The parameter fields of a type-4 entry from byte 8 on, one per description field
-- after the name, up to the first empty one: name[Text] a zero-ended text, name[...] the
-- bytes up to the check byte, name(n) n bytes high byte first as a signed number, a
-- plain name one byte.
local function extended_params(r, fields)
    local out = {}
    local p = 8
    local data_end = math.min(r.delka - 1, r.count)
    for i = 2, #fields do
        local field = fields[i]
        if field == "" then
            break
        end
        local name, tag = string.match(field, "^([^%[]*)%[([^%]]*)")
        if name then
            if tag == "Text" then
                local text = {}
                while p < data_end do
                    local c = r.byte(p)
                    p = p + 1
                    if c == 0 then
                        break
                    end
                    text[#text + 1] = show_char(c)
                end
                out[#out + 1] = name .. "=" .. table.concat(text) .. " "
            else
                out[#out + 1] = name .. "=" .. r.bytes_from(p)
                p = math.max(p, data_end)
            end
        else
            local wide, inside = string.match(field, "^([^%(]*)%(([^%)]*)")
            if wide then
                local n = tonumber(inside)
                if inside == "" or not n or not string.match(inside, "^%d+$") then
                    n = 1
                end
                local v, ok = 0, p + n <= data_end
                for k = p, p + n - 1 do
                    if not ok then break end
                    v = (v * 256 + r.byte(k)) % 4294967296
                end
                if v >= 2147483648 then
                    v = v - 4294967296
                end
                out[#out + 1] = wide .. "=" .. (ok and string.format("%d", v) or "??") .. " "
                p = p + n
            else
                out[#out + 1] = field .. "=" .. r.h(p) .. " "
                p = p + 1
            end
        end
    end
    return table.concat(out)
end

local function extended_body(r)
    local lo, hi = r.byte(5), r.byte(6)
    local eid = (lo or 0) + 256 * (hi or 0)
    local entry = eid >= 1 and extended[eid] or nil
    if not entry then
        return string.format(" EID=%04X Data:", eid) .. r.bytes_from(7)
    end
    local value = entry.fields[2]
    if value == nil or value == "" then
        value = "Value"
    end
    local body = " EID=" .. entry.fields[1] .. " "
    if entry.type == 3 then
        return body .. value .. "=" .. r.h(7) .. " "
    elseif entry.type == 11 then
        return body .. value .. "=" .. r.float_at(7) .. " "
    elseif entry.type == 13 then
        return body .. value .. "=" .. r.h(10) .. r.h(9) .. r.h(8) .. r.h(7) .. " "
    elseif entry.type == 4 then
        return body .. "Délka=" .. r.h(7) .. " " .. extended_params(r, entry.fields)
    elseif r.delka >= 10 then
        return body .. "Data:" .. r.bytes_from(8)
    end
    return body
end

local function answer_body(r)
    local of = r.byte(5)
    if of == KIND_BYTE then
        return " Byte Value=" .. r.h(6) .. " "
    elseif of == KIND_ARRAY then
        return " Array Delka=" .. r.h(6) .. " Data=" .. r.bytes_from(7)
    elseif of == KIND_DOUBLE then
        return " Double Value=" .. r.float_at(6) .. " "
    elseif of == KIND_LONG then
        return " Long Value=" .. r.h(9) .. r.h(8) .. r.h(7) .. r.h(6) .. " "
    elseif of == KIND_LINE then
        return " Line Value=" .. r.h(6) .. " "
    elseif of == KIND_TEXT then
        return " Text " .. r.chars_from(6) .. " "
    end
    local body = " ?:" .. r.h(5) .. " "
    local rest = r.bytes_from(6)
    if rest ~= "" then
        body = body .. " Data=" .. rest
    end
    return body
end

local function body_of(r, kind)
    if kind == KIND_CONFIG then
        return config_body(r, config_bodies)
    elseif kind == KIND_CONFIG_ANSWER then
        return config_body(r, config_answer_bodies)
    elseif kind == KIND_ACCEPT then
        return " Type=" .. r.h(5) .. " Value=" .. r.h(6) .. " "
    elseif kind == KIND_BYTE then
        return " ByteID=" .. r.h(5) .. " Value=" .. r.h(6) .. " "
    elseif kind == KIND_ARRAY then
        return " Delka=" .. r.h(5) .. " Data= " .. r.bytes_from(6)
    elseif kind == KIND_ANSWER then
        return answer_body(r)
    elseif kind == KIND_WAIT then
        return " Time=" .. r.d(5) .. "ms "
    elseif kind == KIND_DOUBLE then
        return " ID=" .. r.h(5) .. " Value=" .. r.float_at(6) .. " "
    elseif kind == KIND_ERROR then
        if r.delka >= 7 then
            return " Error=" .. r.bytes_from(5)
        end
        return ""
    elseif kind == KIND_LONG then
        return " ID=" .. r.h(5) .. " Value=" .. r.h(9) .. r.h(8) .. r.h(7) .. r.h(6) .. " "
    elseif kind == KIND_LINE then
        if r.delka >= 7 then
            return " ID=" .. r.h(5) .. " " .. r.bytes_from(6)
        end
        return " "
    elseif kind == KIND_EXTENDED then
        return extended_body(r)
    elseif kind == KIND_TEXT then
        return " Value=\"" .. r.chars_from(5) .. "\" "
    end
    return " " .. r.bytes_from(5) -- Question, BufferFull, RepeatNA, unknown kinds
end

-- ---- Dissection -------------------------------------------------------------------------

local frame_comment = Field.new("frame.comment")

function lumo.dissector(tvb, pinfo, tree)
    local count = tvb:captured_len()
    if count == 0 then
        return 0
    end
    pinfo.cols.protocol = "Lumo"
    if count > 2 then
        pinfo.cols.src = string.format("%02X", tvb(2, 1):uint())
    end
    if count > 1 then
        pinfo.cols.dst = string.format("%02X", tvb(1, 1):uint())
    end
    local root = tree:add(lumo, tvb(), "Lumo sběrnice")
    local r = reader(tvb)
    local code = tvb(0, 1):uint()
    local kind = kinds[code] or "???"
    root:add(f.kind, tvb(0, 1), kind)
    root:add(f.kind_code, tvb(0, 1))
    if count > 1 then root:add(f.komu, tvb(1, 1)) end
    if count > 2 then root:add(f.odkud, tvb(2, 1)) end
    if count > 3 then root:add(f.delka, tvb(3, 1)) end
    if count > 4 then root:add(f.uid, tvb(4, 1)) end
    local comment = frame_comment()
    if comment then
        local hw = string.match(tostring(comment.value), "^HWDelta=(%d+)$")
        if hw then
            root:add(f.hwdelta, hw)
        end
    end

    local delka = r.delka
    local last = math.min(delka - 1, count) -- bytes before the check byte that arrived
    if last > 5 then
        local params = root:add(f.params, tvb(5, last - 5))
        if code == KIND_CONFIG or code == KIND_CONFIG_ANSWER then
            local sub = tvb(5, 1):uint()
            params:add(f.cfg, tvb(5, 1), subcommands[sub] or string.format("%02X", sub))
            params:add(f.cfg_code, tvb(5, 1))
            if last > 6 then params:add(f.data, tvb(6, last - 6)) end
        elseif code == KIND_BYTE and last >= 7 then
            params:add(f.byte_id, tvb(5, 1))
            params:add(f.byte_value, tvb(6, 1))
        elseif code == KIND_LONG and last >= 10 then
            params:add(f.long_id, tvb(5, 1))
            params:add_le(f.long_value, tvb(6, 4))
        elseif code == KIND_DOUBLE and last >= 10 then
            params:add(f.double_id, tvb(5, 1))
            params:add_le(f.double_value, tvb(6, 4))
        elseif code == KIND_EXTENDED and last >= 7 then
            params:add_le(f.eid, tvb(5, 2))
            local entry = extended[tvb(5, 2):le_uint()]
            if entry and tvb(5, 2):le_uint() >= 1 then
                params:add(f.eid_name, tvb(5, 2), entry.fields[1])
            end
            if last > 7 then params:add(f.data, tvb(7, last - 7)) end
        elseif code == KIND_TEXT then
            params:add(f.text, tvb(5, last - 5))
        elseif code == KIND_WAIT then
            params:add(f.wait_ms, tvb(5, 1))
        else
            params:add(f.data, tvb(5, last - 5))
        end
    end

    -- The check field and what is wrong with the message, as the log marks it.
    local mark = ""
    local crc_text = "??"
    local good = false
    if count <= 3 then
        mark = string.format(" (přijato %d B)", count)
        root:add_proto_expert_info(ex_cut)
    elseif delka > count then
        mark = string.format(" (přijato %d z %d B)", count, delka)
        root:add_proto_expert_info(ex_cut)
    else
        if delka >= 1 then
            local sum = 0
            for i = 0, delka - 2 do
                sum = (sum + tvb(i, 1):uint()) % 256
            end
            local check = tvb(delka - 1, 1):uint()
            crc_text = string.format("%02X", check)
            root:add(f.crc, tvb(delka - 1, 1))
            root:add(f.crc_computed, sum):set_generated()
            good = sum == check
            if not good then
                mark = string.format("≠%02X", sum)
            end
        end
        if delka < MIN_LENGTH then
            good = false
            mark = mark .. " (Delka < 6)"
            root:add_proto_expert_info(ex_short)
        end
    end
    local status = root:add(f.crc_status, good and "good" or "bad")
    status:set_generated()
    if not good then
        status:add_proto_expert_info(ex_bad_crc)
    end
    root:add(f.received, count):set_generated()

    local line = kind .. " Komu=" .. r.h(1) .. " Odkud=" .. r.h(2) .. " Delka=" .. (count > 3 and string.format("%02X", delka) or "??")
        .. " UID=" .. r.h(4) .. body_of(r, code)
    if line ~= "" and string.sub(line, -1) ~= " " then
        line = line .. " "
    end
    line = line .. "CRC=" .. crc_text .. mark
    pinfo.cols.info = line
    root:append_text(": " .. line)
    return count
end

function udalost.dissector(tvb, pinfo, tree)
    local count = tvb:captured_len()
    if count == 0 then
        return 0
    end
    pinfo.cols.protocol = "Lumo"
    local raw = tvb:raw(0, count)
    local druh, text = string.match(raw, "^(%a+) (.*)$")
    if not druh then
        druh, text = "?", raw
    end
    local root = tree:add(udalost, tvb())
    root:add(ef.druh, tvb(0, #druh), druh)
    root:add(ef.text, tvb(math.min(#druh + 1, count - 1)), text)
    pinfo.cols.info = druh == "lost" and ("Spojení selhalo: " .. text) or text
    return count
end

local encap = DissectorTable.get("wtap_encap")
encap:add(wtap_encaps.USER0, lumo)
encap:add(wtap_encaps.USER1, udalost)
