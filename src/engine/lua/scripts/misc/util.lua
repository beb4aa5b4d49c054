-- Small string and table helpers.
---The parts of a text between separators ("," when none is given).
---@param text string
---@param sep string?
---@return string[]
function string.split(text, sep)
    local out = {}
    if text == nil or text == "" then return out end
    sep = sep or ","
    local start = 1
    while true do
        local i, j = string.find(text, sep, start, true)
        if not i then
            table.insert(out, string.sub(text, start))
            return out
        end
        table.insert(out, string.sub(text, start, i - 1))
        start = j + 1
    end
end

---True when the text starts with the prefix.
---@param text string
---@param prefix string
---@return boolean
function string.startswith(text, prefix)
    return string.sub(text, 1, #prefix) == prefix
end

---How many keys a table has.
---@param t table
---@return integer
function table.count(t)
    local n = 0
    for _ in pairs(t) do n = n + 1 end
    return n
end

---A shallow copy of a table.
---@param t table
---@return table
function table.copy(t)
    local out = {}
    for k, v in pairs(t) do out[k] = v end
    return out
end
