-- What the binding registry knows, for scripts that look before they call.
---What the binder knows, for scripts that look before they call.
---@class Reflection
Reflection = {}

---Every bound class name, in binding order.
---@return string[]
function Reflection.Classes()
    return BindingRegistry.Classes()
end

---True when the class or a base has a member of that name.
---@param className string
---@param member string
---@return boolean
function Reflection.HasMember(className, member)
    for _, name in ipairs(BindingRegistry.Members(className)) do
        if name == member then return true end
    end
    return false
end

---The member names of a class and its bases.
---@param className string
---@return string[]
function Reflection.Members(className)
    return BindingRegistry.Members(className)
end
